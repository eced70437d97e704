// Signing and checking of documents.
//
// A signature is the SHA-1 of the document's formatted serialisation made
// while the "signature" element holds K, the hexadecimal form of the key
// derived from the key text. K alone is enough to forge signatures for that
// key text, so it never stays in the tree once signing or checking returns.
#include <string>

#include <libxml/tree.h>

#include <wx/log.h>

#include "common/Crypto.h"
#include "common/Xml2Document.h"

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

// The digest input is the whole document when the root is signed, and the
// signed element alone otherwise.
wxString Digest(const Xml2Document& document, const Xml2Node& signedNode, bool wholeDocument) {
  const wxString serialised = wholeDocument ? document.ToString(true) : document.NodeToString(signedNode);
  if (serialised.empty()) return wxString();
  return HashString(serialised);
}

Xml2Node SignedNode(const Xml2Document& document, const wxString& path) {
  return path.empty() ? document.GetRoot() : document.FindNode(path);
}

void SetRawText(xmlNode* text, const std::string& bytes) {
  xmlNodeSetContent(text, reinterpret_cast<const xmlChar*>(bytes.c_str()));
}

}  // namespace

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
  const wxString digest = Digest(*this, signedNode, path.empty());
  if (digest.empty()) {
    signedNode.RemoveChild(signature);
    wxLogWarning("%s: cannot serialise the signed node", "Xml2Document::Sign");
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
  const wxString digest = Digest(*this, signedNode, path.empty());
  SetRawText(text, stored);
  return !digest.empty() && std::string(digest.utf8_str()) == stored;
}
