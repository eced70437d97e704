#pragma once

#include <string>

#include <wx/string.h>

#include "common/Xml2Document.h"
#include "common/Xml2Node.h"

namespace testing_support {

// A description with an empty "additional" element for the probes to fill,
// and a compact text of what they wrote: an element with only text reads
// "name=text", one with children "name{child,child}", attributes in square
// brackets after the name.
class ProbeDocument {
 public:
  ProbeDocument() { document_.LoadString("<sysinfo><additional/></sysinfo>", false); }

  Xml2Node Additional() const { return document_.FindNode("/sysinfo/additional"); }

  // Every element under "additional", joined by ",".
  std::string Added() const { return Children(Additional()); }

  static std::string Describe(const Xml2Node& node) {
    std::string text = node.GetName().utf8_string();
    std::string attributes;
    for (xmlAttr* attribute = node.GetXmlNode()->properties; attribute != nullptr; attribute = attribute->next) {
      const std::string name = reinterpret_cast<const char*>(attribute->name);
      if (!attributes.empty()) attributes += ",";
      attributes += name + "=" + node.GetProp(wxString::FromUTF8(name)).utf8_string();
    }
    if (!attributes.empty()) text += "[" + attributes + "]";
    const std::string children = Children(node);
    if (!children.empty()) return text + "{" + children + "}";
    const std::string content = node.GetContent().utf8_string();
    return content.empty() ? text : text + "=" + content;
  }

 private:
  static std::string Children(const Xml2Node& node) {
    std::string text;
    for (Xml2Node child = node.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
      if (!child.IsElement()) continue;
      if (!text.empty()) text += ",";
      text += Describe(child);
    }
    return text;
  }

  Xml2Document document_;
};

}  // namespace testing_support
