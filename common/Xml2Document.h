#pragma once

#include <cstdint>
#include <memory>

#include <libxml/tree.h>
#include <wx/image.h>
#include <wx/string.h>

#include "common/Xml2Node.h"

// One libxml2 document and the operations the system performs on it:
// loading, saving, serialising, path queries, node creation by path and
// image documents. Created with new and owned by its user; not copyable.
//
// A document is valid while it holds a tree and its last validation (after a
// load) passed. An invalid document answers every query with an empty
// result, Save with -1, creation with false.
//
// Paths: when the root element lies in a default namespace (the files the
// system writes declare the system's), every element step of a path is
// looked up in the system's namespace, so callers write "/results/data"
// either way. See AddSystemNamespacePrefix.
//
// Input is parsed without network access, without loading a DTD and without
// expanding entities; a document type declaration is refused.
//
// A document belongs to the thread that made it. The system-description
// worker and the main thread each load their own: libxml2's error lines are
// gathered per thread, and the schema search path is shared under a lock.
class Xml2Document {
 public:
  Xml2Document();
  ~Xml2Document();
  Xml2Document(const Xml2Document&) = delete;
  Xml2Document& operator=(const Xml2Document&) = delete;

  bool IsValid() const { return doc_ != nullptr && valid_; }
  // Validates against the schema the document names (Xml2Schema); a
  // document that names none is valid. Sets and returns the verdict.
  bool Validate();

  // Replace the document by the parse of a file or a text, then validate when
  // asked. A failed parse leaves no document. LoadFile returns whether a
  // document was parsed (ask IsValid for the verdict); LoadString returns
  // IsValid. The encoding name becomes what the new document declares.
  bool LoadFile(const wxString& fileName, bool validate);
  bool LoadString(const wxString& text, bool validate);
  // The largest file or text (UTF-8 bytes) the loads accept; a larger one is
  // refused with a warning before it is parsed. MAX_XML_FILE_BYTES unless set.
  void SetSizeLimit(uint64_t bytes, const wxString& kind);

  // Writes the whole document, formatted, in the held encoding (or the
  // declared one, or UTF-8). The file is replaced whole: written beside it,
  // flushed, then renamed over it. Returns the bytes written, -1 when not
  // valid or when the file cannot be written.
  int Save(const wxString& fileName) const;
  // The whole document with its XML declaration; "" when not valid.
  wxString ToString(bool format) const;
  // One node and its subtree, formatted, without declaration.
  wxString NodeToString(const Xml2Node& node) const;

  wxString GetEncoding() const;
  void SetEncoding(const wxString& name) { encoding_ = name; }
  void SetVersion(const wxString& version);

  Xml2Node GetRoot() const;
  // Makes `root` the root element and returns the previous root, if any.
  // Without a document the node is freed and null returned.
  XmlNodePtr SetRoot(XmlNodePtr root);

  // The first node the path selects (document order), or all of them. The
  // context node is where relative paths start.
  Xml2Node XPath(const Xml2Node& context, const wxString& path) const;
  Xml2NodeArray SelectNodes(const Xml2Node& context, const wxString& path) const;
  Xml2Node FindNode(const wxString& path) const { return XPath(Xml2Node(), path); }
  Xml2NodeArray SelectDocumentNodes(const wxString& path) const { return SelectNodes(Xml2Node(), path); }
  wxString GetNodeContent(const wxString& path) const;

  // Creates the element the path names, and its missing ancestors, below the
  // root (never the root itself). True when it exists afterwards.
  bool CreateNode(const wxString& path);
  // CreateNode, then Xml2Node::SetContent on the first match.
  bool SetNodeContent(const wxString& path, const wxString& text);

  // Puts the root into the system's namespace as default namespace and names
  // `schemaFile` as its schema. Calling it again only updates the name.
  void SetSchemaLocation(const wxString& schemaFile);

  // Replaces the document by a "bitmap" document holding the image as base64
  // JPEG. False (document unchanged) when the image cannot be encoded;
  // otherwise the validity.
  bool FromImage(const wxImage& image, bool validate);
  // The image of a "bitmap" document, or an invalid image (with a warning).
  wxImage ToImage() const;

  // Signs the node at `path` (empty: the root) with a key text: its old
  // "signature" children go, and a new one holding the digest becomes its
  // last child. False for an empty key text or a path that finds nothing.
  bool Sign(const wxString& keyText, const wxString& path);
  // Whether the first "signature" child of the node at `path` (empty: the
  // root) holds the digest that signing with `keyText` gives. The document is
  // the same afterwards.
  bool CheckSignature(const wxString& keyText, const wxString& path);

  // For the schema validator and signing, which work on the tree itself.
  xmlDoc* GetXmlDoc() const { return doc_.get(); }

 private:
  struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
  };
  using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

  enum class Source { kFile, kText };
  bool Load(Source source, const wxString& input, bool validate);
  // Runs `path` (rewritten by the namespace rule) and returns the selected
  // nodes; `method` names the caller in warnings.
  Xml2NodeArray Evaluate(const char* method, const Xml2Node& context, const wxString& path, bool firstOnly) const;
  // The encoding libxml2 writes in: the held one, else the declared one;
  // empty means UTF-8.
  wxString OutputEncoding() const;
  // The whole document, formatted or not, in the held encoding and back:
  // false (nothing logged) when libxml2 cannot write it in that encoding or
  // its bytes do not convert back whole.
  bool SerialiseWhole(bool format, wxString& text) const;
  void ReplaceDocument(DocPtr doc);
  // HashString(ToString(true)) for a null `node`, else
  // HashString(NodeToString(*node)), without making either text in UTF-8;
  // "" when that text would be empty, cut or not whole.
  wxString HashSerialised(const Xml2Node* node) const;

  DocPtr doc_;
  wxString encoding_;
  bool valid_ = true;
  uint64_t sizeLimit_;
  wxString sizeKind_;
};

// The namespace rule of path queries: every step that is an element name
// gets the prefix bound to the system's namespace, so "/results/data" becomes
// "/tovix:results/tovix:data", "//item" "//tovix:item", "signature"
// "tovix:signature" and "../x" "../tovix:x". Steps that are not element names
// ("." and "..", "@attr", "*", "text()", already prefixed) stay as they are.
wxString AddSystemNamespacePrefix(const wxString& path);
