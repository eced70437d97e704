// Signing and checking of documents.
//
// A signature is the SHA-1 of the document's formatted serialisation made
// while the "signature" element holds K, the hexadecimal form of the key
// derived from the key text. K alone is enough to forge signatures for that
// key text, so it never stays in the tree once signing or checking returns.
#include <string>

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <wx/log.h>

#include "common/Crypto.h"
#include "common/Xml2Document.h"
#include "common/XmlText.h"

namespace {

const char kSignatureName[] = "signature";

bool IsSignatureElement(const xmlNode* node) {
  return node != nullptr && node->type == XML_ELEMENT_NODE &&
         xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(kSignatureName)) == 0;
}

bool DerivedKeyText(const wxString& keyText, wxString& derived) {
  uint8_t key[AES_KEY_BYTES];
  if (keyText.empty() || !DeriveKey(keyText, key)) return false;
  derived = BytesToHex(key, sizeof key);
  return true;
}

int WriteToDigest(void* context, const char* bytes, int length) {
  static_cast<Utf8TextSha1*>(context)->Update(bytes, static_cast<size_t>(length));
  return length;
}

Xml2Node SignedNode(const Xml2Document& document, const wxString& path) {
  return path.empty() ? document.GetRoot() : document.FindNode(path);
}

void SetRawText(xmlNode* text, const std::string& bytes) {
  xmlNodeSetContent(text, reinterpret_cast<const xmlChar*>(bytes.c_str()));
}

}  // namespace

// The digest input is the whole document when the root is signed, and the
// signed element alone otherwise. The serialisation goes straight from libxml2 into the digest, through the
// same save calls (and so the same bytes) as ToString and NodeToString; a
// document in another encoding is digested as the text ToString makes.
wxString Xml2Document::HashSerialised(const Xml2Node* node) const {
  if (node == nullptr) {
    if (!IsValid()) return wxString();
    const wxString encoding = OutputEncoding();
    if (!encoding.empty() && encoding.CmpNoCase("UTF-8") != 0 && encoding.CmpNoCase("UTF8") != 0) {
      // Another encoding goes through its bytes and back, whole or not at
      // all, and nothing has no digest: the digest of an empty or cut text
      // would be one anybody can write without the key.
      wxString text;
      if (!SerialiseWhole(true, text) || text.empty()) return wxString();
      return HashString(text);
    }
  } else if (doc_ == nullptr || !node->IsValid()) {
    return wxString();
  }
  Utf8TextSha1 digest;
  xmlCharEncodingHandler* encoder = nullptr;
  const std::string held = ToCString(encoding_);
  const char* encoding = held.empty() ? reinterpret_cast<const char*>(doc_->encoding) : held.c_str();
  if (node == nullptr && encoding != nullptr) {
    encoder = xmlFindCharEncodingHandler(encoding);
    if (encoder == nullptr) return wxString();
  }
  xmlOutputBuffer* output = xmlOutputBufferCreateIO(WriteToDigest, nullptr, &digest, encoder);
  if (output == nullptr) return wxString();
  int written = 0;
  if (node == nullptr) {
    written = xmlSaveFormatFileTo(output, doc_.get(), encoding, 1);
  } else {
    // A lone node is always dumped as UTF-8, whatever the document declares.
    xmlNodeDumpOutput(output, doc_.get(), node->GetXmlNode(), 0, 1, nullptr);
    written = xmlOutputBufferClose(output);
  }
  if (written < 0) return wxString();
  return digest.Final();
}

bool Xml2Document::Sign(const wxString& keyText, const wxString& path) {
  wxString derived;
  if (!DerivedKeyText(keyText, derived)) return false;
  Xml2Node signedNode = SignedNode(*this, path);
  if (!signedNode.IsElement()) {
    wxLogError("Xml2Document::Sign() Cannot find path %s", path);
    return false;
  }
  // Every old signature goes, not only the first: one left before the new
  // element would be taken for the signature, and the new element would keep K.
  for (Xml2Node child = signedNode.GetFirstChild(); child.IsValid();) {
    Xml2Node next = child.GetNext();
    if (IsSignatureElement(child.GetXmlNode())) signedNode.RemoveChild(child);
    child = next;
  }
  Xml2Node signature = signedNode.NewTextChild(kSignatureName, derived);
  if (!signature.IsValid()) {
    wxLogWarning("%s: cannot add the signature element", "Xml2Document::Sign");
    return false;
  }
  const wxString digest = HashSerialised(path.empty() ? nullptr : &signedNode);
  if (digest.empty()) {
    signedNode.RemoveChild(signature);
    wxLogWarning("%s: cannot serialise the signed node whole (encoding '%s')", "Xml2Document::Sign",
                 OutputEncoding());
    return false;
  }
  // The element just appended, whatever a path lookup would find first.
  signature.SetContent(digest);
  return true;
}

bool Xml2Document::CheckSignature(const wxString& keyText, const wxString& path) {
  wxString derived;
  if (!DerivedKeyText(keyText, derived)) return false;
  Xml2Node signedNode = SignedNode(*this, path);
  if (!signedNode.IsElement()) return false;
  xmlNode* signature = signedNode.GetXmlNode()->children;
  while (signature != nullptr && !IsSignatureElement(signature)) signature = signature->next;
  if (signature == nullptr) return false;
  xmlNode* text = signature->children;
  if (text == nullptr || text->type != XML_TEXT_NODE) return false;

  const std::string stored = text->content != nullptr ? reinterpret_cast<const char*>(text->content) : "";
  SetRawText(text, std::string(derived.utf8_str()));
  const wxString digest = HashSerialised(path.empty() ? nullptr : &signedNode);
  SetRawText(text, stored);
  if (digest.empty()) {
    wxLogWarning("%s: the document cannot be serialised whole (encoding '%s'); its signature is not accepted",
                 "Xml2Document::CheckSignature", OutputEncoding());
    return false;
  }
  return std::string(digest.utf8_str()) == stored;
}
