#pragma once

#include <memory>
#include <vector>

#include <libxml/tree.h>
#include <wx/string.h>

class Xml2Document;

// Frees a node that no tree holds (unlinking it first if need be).
struct XmlNodeDeleter {
  void operator()(xmlNode* node) const;
};
// A node that belongs to no tree and is owned by the holder: a new element, a
// copy, a child taken out of its tree, a replaced root. Linking it back into a
// tree (Xml2Node::AppendChild, Xml2Document::SetRoot) hands ownership over.
using XmlNodePtr = std::unique_ptr<xmlNode, XmlNodeDeleter>;

// A handle to one libxml2 node, or the empty handle. Handles never own: the
// node lives as long as the tree (or the XmlNodePtr) that holds it, and a
// handle must not be used after its document was loaded again, replaced or
// destroyed. Every operation on the empty handle does nothing and returns
// the empty handle, false, 0 or "".
class Xml2Node {
 public:
  Xml2Node() = default;
  explicit Xml2Node(xmlNode* node) : node_(node) {}

  bool IsValid() const { return node_ != nullptr; }
  xmlNode* GetXmlNode() const { return node_; }
  void Assign(const Xml2Node& other) { node_ = other.node_; }

  // A new element in no namespace that belongs to `document` but is not yet
  // in its tree. Null when the document holds no tree.
  static XmlNodePtr CreateElement(const Xml2Document& document, const wxString& name);
  // A deep copy of `node` that belongs to no document: it declares the
  // namespaces it uses, so it stays usable whatever happens to the original.
  static XmlNodePtr CloneFrom(const Xml2Node& node);

  wxString GetName() const;
  void SetName(const wxString& name);
  // The text of the node and all its descendants.
  wxString GetContent() const;
  // Replaces the node's children by the text, taken literally ("R&D" stays
  // "R&D"); the empty text removes the content.
  void SetContent(const wxString& text);

  bool IsElement() const;
  bool IsText() const;
  bool IsSame(const Xml2Node& other) const { return node_ == other.node_; }

  Xml2Node GetFirstChild() const;
  Xml2Node GetNext() const;
  Xml2Node GetParent() const;
  int GetChildCount() const;
  // The first child element with exactly this name, in any namespace.
  Xml2Node FindChildElement(const wxString& name) const;

  // Attributes are matched by local name, in any namespace.
  bool HasProp(const wxString& name) const;
  wxString GetProp(const wxString& name, const wxString& defaultValue = wxString()) const;
  // Sets the attribute (an existing one of that name and namespace gets the
  // new value). A non-empty prefix puts it into the namespace that the prefix
  // names in scope; an unknown prefix means no namespace.
  bool NewProp(const wxString& name, const wxString& value, const wxString& prefix = wxString());

  // Declares a namespace on this node; the empty prefix declares the default
  // namespace. False when the node already declares that prefix.
  bool AddNamespace(const wxString& uri, const wxString& prefix);
  // Puts the node into the namespace with that URI declared in scope; false
  // (and nothing changes) when none is.
  bool SetNamespace(const wxString& uri);
  bool HasDefaultNamespace() const;
  xmlNs* GetNamespace() const;

  // Appends a child element in this node's namespace. NewChild sets the
  // content as SetContent does; NewTextChild adds it as one text node. Both
  // take the text literally.
  Xml2Node NewChild(const wxString& name, const wxString& content = wxString());
  Xml2Node NewTextChild(const wxString& name, const wxString& text);
  // Appends the text as CDATA (split in two sections wherever it holds "]]>",
  // which one section cannot carry).
  void AddCData(const wxString& text);
  // Links an owned node in as the last child. Returns its handle; a text node
  // may merge into a text child already there, and the handle then names that.
  Xml2Node AppendChild(XmlNodePtr child);
  // Takes a child out of the tree and hands it to the caller, who frees it
  // (or links it back into the same document) while that document exists.
  // Null when `child` is not a child of this node.
  XmlNodePtr RemoveChild(const Xml2Node& child);
  // Puts every descendant (not the node itself) into `ns`.
  void SetNamespaceRecursive(xmlNs* ns);
  // Appends a deep copy of `node` as last child, then puts every descendant
  // of this node into this node's namespace. Returns the copy.
  Xml2Node AppendCopy(const Xml2Node& node);

 private:
  xmlNode* node_ = nullptr;
};

using Xml2NodeArray = std::vector<Xml2Node>;
