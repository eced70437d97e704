/*
 * Wraps libxml2 nodes in Xml2Node, a handle holding one raw xmlNode pointer that it never frees,
 * and in XmlNodePtr for nodes that sit in no tree. CreateElement, CloneFrom and RemoveChild
 * produce owned nodes. AppendChild and AppendCopy link nodes back in, and the tree then frees
 * them. An empty handle makes each method return an empty result, either through its own null
 * check or through a call it makes. Text written through SetContent, NewChild and AddCData keeps
 * "&" and "]]>" literal.
 */
#include "common/Xml2Node.h"

#include <libxml/entities.h>

#include "common/Xml2Document.h"
#include "common/XmlText.h"

namespace {

// libxml2 hands out malloc'ed strings; take one over as text.
wxString TakeXmlString(xmlChar* text) {
  wxString result = FromCString(text);
  xmlFree(text);
  return result;
}

xmlAttr* FindProp(xmlNode* node, const wxString& name) {
  // Only element nodes carry attributes, so any other node type reports none.
  if (node == nullptr || node->type != XML_ELEMENT_NODE) return nullptr;
  std::string wanted = ToXmlString(name);
  // Only the local name is compared: "x:id" and "id" both match "id", and the first one listed
  // wins.
  for (xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next)
    if (xmlStrEqual(attr->name, XmlChars(wanted))) return attr;
  return nullptr;
}

// An owned node keeps no pointer into the document it came from, so it may
// be freed after that document went.
void DetachFromDocument(xmlNode* node) { xmlSetTreeDoc(node, nullptr); }

}  // namespace

void XmlNodeDeleter::operator()(xmlNode* node) const {
  if (node == nullptr) return;
  // A node that is still linked is unlinked first, so its parent and siblings are not left
  // pointing at freed memory.
  xmlUnlinkNode(node);
  xmlFreeNode(node);
}

XmlNodePtr Xml2Node::CreateElement(const Xml2Document& document, const wxString& name) {
  xmlDoc* doc = document.GetXmlDoc();
  if (doc == nullptr) return nullptr;
  // The node records `doc` as its document but is linked nowhere until AppendChild or SetRoot
  // takes it; a failed allocation gives a null pointer.
  return XmlNodePtr(xmlNewDocNode(doc, nullptr, XmlChars(ToXmlString(name)), nullptr));
}

XmlNodePtr Xml2Node::CloneFrom(const Xml2Node& node) {
  if (node.node_ == nullptr) return nullptr;
  // The last argument 1 asks for a recursive copy with attributes and namespaces.
  return XmlNodePtr(xmlDocCopyNode(node.node_, nullptr, 1));
}

wxString Xml2Node::GetName() const {
  if (node_ == nullptr) return wxString();
  return FromCString(node_->name);
}

void Xml2Node::SetName(const wxString& name) {
  if (node_ == nullptr) return;
  xmlNodeSetName(node_, XmlChars(ToXmlString(name)));
}

wxString Xml2Node::GetContent() const {
  if (node_ == nullptr) return wxString();
  // xmlNodeGetContent returns an allocated string, which TakeXmlString frees after converting it.
  return TakeXmlString(xmlNodeGetContent(node_));
}

void Xml2Node::SetContent(const wxString& text) {
  if (node_ == nullptr) return;
  std::string bytes = ToXmlString(text);
  switch (node_->type) {
    case XML_ELEMENT_NODE:
      // libxml2's content setter reads "&" as the start of a reference, which
      // loses "R&D" whole; a text node takes the characters as they are.
      xmlNodeSetContent(node_, nullptr);
      // The content is cleared first, so empty text leaves the element with no children. The
      // explicit length means the bytes need no terminator.
      if (!bytes.empty()) xmlNodeAddContentLen(node_, XmlChars(bytes), static_cast<int>(bytes.size()));
      break;
    case XML_ATTRIBUTE_NODE: {
      // The attribute setter also parses references, so special characters are encoded first:
      // "R&D" becomes "R&amp;D", which the setter reads back as "R&D".
      xmlChar* escaped = xmlEncodeSpecialChars(node_->doc, XmlChars(bytes));
      xmlNodeSetContent(node_, escaped);
      xmlFree(escaped);
      break;
    }
    default:
      // Text, comment and other node types store the bytes as given.
      xmlNodeSetContent(node_, XmlChars(bytes));
      break;
  }
}

bool Xml2Node::IsElement() const { return node_ != nullptr && node_->type == XML_ELEMENT_NODE; }

bool Xml2Node::IsText() const { return node_ != nullptr && node_->type == XML_TEXT_NODE; }

Xml2Node Xml2Node::GetFirstChild() const {
  // An entity reference's children lead to the entity's declaration, which lies outside this
  // node's own subtree, so it reports no children.
  if (node_ == nullptr || node_->type == XML_ENTITY_REF_NODE) return Xml2Node();
  return Xml2Node(node_->children);
}

Xml2Node Xml2Node::GetNext() const { return Xml2Node(node_ == nullptr ? nullptr : node_->next); }

Xml2Node Xml2Node::GetParent() const { return Xml2Node(node_ == nullptr ? nullptr : node_->parent); }

int Xml2Node::GetChildCount() const {
  int count = 0;
  // Every kind of child counts: <a>x<b/></a> gives 2, the text and the element.
  for (Xml2Node child = GetFirstChild(); child.IsValid(); child = child.GetNext()) ++count;
  return count;
}

Xml2Node Xml2Node::FindChildElement(const wxString& name) const {
  std::string wanted = ToXmlString(name);
  for (Xml2Node child = GetFirstChild(); child.IsValid(); child = child.GetNext())
    if (child.IsElement() && xmlStrEqual(child.node_->name, XmlChars(wanted))) return child;
  return Xml2Node();
}

bool Xml2Node::HasProp(const wxString& name) const { return FindProp(node_, name) != nullptr; }

wxString Xml2Node::GetProp(const wxString& name, const wxString& defaultValue) const {
  xmlAttr* attr = FindProp(node_, name);
  if (attr == nullptr) return defaultValue;
  // A present but empty attribute returns "", not the default.
  return TakeXmlString(xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr)));
}

bool Xml2Node::NewProp(const wxString& name, const wxString& value, const wxString& prefix) {
  if (!IsElement()) return false;
  xmlNs* ns = nullptr;
  // The prefix is looked up on this element and its ancestors; an unknown prefix leaves ns null,
  // and the attribute gets no namespace.
  if (!prefix.empty()) ns = xmlSearchNs(node_->doc, node_, XmlChars(ToXmlString(prefix)));
  // Setting rather than adding: a second attribute of the same name would
  // make the document unreadable once written.
  return xmlSetNsProp(node_, ns, XmlChars(ToXmlString(name)), XmlChars(ToXmlString(value))) != nullptr;
}

bool Xml2Node::AddNamespace(const wxString& uri, const wxString& prefix) {
  if (!IsElement()) return false;
  std::string prefixBytes = ToXmlString(prefix);
  // prefixBytes is a named local so that its pointer stays valid for the call. xmlNewNs fails, and
  // this returns false, when the prefix is already declared here.
  return xmlNewNs(node_, XmlChars(ToXmlString(uri)), prefix.empty() ? nullptr : XmlChars(prefixBytes)) != nullptr;
}

bool Xml2Node::SetNamespace(const wxString& uri) {
  if (!IsElement()) return false;
  // The first declaration with this URI in scope wins, searching from this element upward.
  xmlNs* ns = xmlSearchNsByHref(node_->doc, node_, XmlChars(ToXmlString(uri)));
  if (ns == nullptr) return false;
  xmlSetNs(node_, ns);
  return true;
}

bool Xml2Node::HasDefaultNamespace() const {
  return IsElement() && node_->ns != nullptr && node_->ns->prefix == nullptr;
}

xmlNs* Xml2Node::GetNamespace() const { return IsElement() ? node_->ns : nullptr; }

Xml2Node Xml2Node::NewChild(const wxString& name, const wxString& content) {
  if (!IsElement()) return Xml2Node();
  Xml2Node child(xmlNewChild(node_, node_->ns, XmlChars(ToXmlString(name)), nullptr));
  // Content goes through SetContent rather than xmlNewChild, so "&" stays literal; if creation
  // failed, the empty child ignores the call.
  if (!content.empty()) child.SetContent(content);
  return child;
}

Xml2Node Xml2Node::NewTextChild(const wxString& name, const wxString& text) {
  if (!IsElement()) return Xml2Node();
  return Xml2Node(xmlNewTextChild(node_, node_->ns, XmlChars(ToXmlString(name)), XmlChars(ToXmlString(text))));
}

void Xml2Node::AddCData(const wxString& text) {
  if (!IsElement()) return;
  std::string bytes = ToXmlString(text);
  size_t start = 0;
  while (true) {
    size_t end = bytes.find("]]>", start);
    // Cut between "]]" and ">": the first section ends "]]", the next starts ">".
    size_t cut = end == std::string::npos ? bytes.size() : end + 2;
    xmlNode* section = xmlNewCDataBlock(node_->doc, XmlChars(bytes) + start, static_cast<int>(cut - start));
    // A failed section is freed, but the sections already added stay in the tree.
    if (section == nullptr || xmlAddChild(node_, section) == nullptr) {
      xmlFreeNode(section);
      return;
    }
    if (end == std::string::npos) return;
    start = cut;
  }
}

Xml2Node Xml2Node::AppendChild(XmlNodePtr child) {
  if (!IsElement() || child == nullptr) return Xml2Node();
  xmlNode* raw = child.release();
  xmlNode* linked = xmlAddChild(node_, raw);
  if (linked == nullptr) {
    // If linking fails, the released node goes back into an owner, which frees it when it goes out
    // of scope.
    XmlNodePtr reclaimed(raw);
    return Xml2Node();
  }
  return Xml2Node(linked);
}

XmlNodePtr Xml2Node::RemoveChild(const Xml2Node& child) {
  // Only a direct child of this node is removed.
  if (node_ == nullptr || child.node_ == nullptr || child.node_->parent != node_) return nullptr;
  xmlUnlinkNode(child.node_);
  // Clears the document pointer throughout the subtree, so the returned node can be freed after
  // the document is gone.
  DetachFromDocument(child.node_);
  return XmlNodePtr(child.node_);
}

void Xml2Node::SetNamespaceRecursive(xmlNs* ns) {
  if (node_ == nullptr) return;
  // Iterative walk: a deep tree must not exhaust the stack.
  xmlNode* current = node_->children;
  while (current != nullptr) {
    if (current->type == XML_ELEMENT_NODE) xmlSetNs(current, ns);
    // The walk descends only into elements; children of other node types are not visited.
    if (current->type == XML_ELEMENT_NODE && current->children != nullptr) {
      current = current->children;
      continue;
    }
    // The walk climbs to the nearest ancestor that has a next sibling. Reaching this node ends it
    // before the walk can step onto this node's own siblings.
    while (current != nullptr && current->next == nullptr) {
      current = current->parent;
      if (current == node_) return;
    }
    if (current != nullptr) current = current->next;
  }
}

Xml2Node Xml2Node::AppendCopy(const Xml2Node& node) {
  if (!IsElement() || node.node_ == nullptr) return Xml2Node();
  // The copy is made for this node's document, so it needs no detaching.
  xmlNode* copy = xmlDocCopyNode(node.node_, node_->doc, 1);
  if (copy == nullptr) return Xml2Node();
  xmlNode* linked = xmlAddChild(node_, copy);
  if (linked == nullptr) {
    xmlFreeNode(copy);
    return Xml2Node();
  }
  // This applies to every descendant of this node, including children that were there before. When
  // this node has no namespace, all of them lose theirs.
  SetNamespaceRecursive(node_->ns);
  return Xml2Node(linked);
}
