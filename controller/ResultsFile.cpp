#include "controller/ResultsFile.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <wx/log.h>

#include "common/FileSizeLimits.h"
#include "common/KeyTable.h"
#include "common/NumberText.h"
#include "common/ResultsDocumentRules.h"
#include "common/Utils.h"
#include "common/Xml2Document.h"
#include "common/Xml2Node.h"

namespace {

const char kRootName[] = "results";
const char kDataPath[] = "/results/data";
const char kDateFormat[] = "%Y-%m-%d %H:%M:%S";

wxString BoolText(bool value) { return value ? "true" : "false"; }

// "%.2f" and "%d" without the C library's formatting: every result of the
// run is written at every save.
wxString ScoreText(double score) {
  char digits[400];
  const std::to_chars_result end =
      std::to_chars(digits, digits + sizeof digits, score, std::chars_format::fixed, 2);
  if (end.ec != std::errc()) return wxString::FromCDouble(score, 2);
  return wxString::FromAscii(digits, static_cast<size_t>(end.ptr - digits));
}

wxString IntText(int32_t value) {
  char digits[16];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  return wxString::FromAscii(digits, static_cast<size_t>(end.ptr - digits));
}

}  // namespace

ResultsFile::ResultsFile() : completionDate_(wxDateTime::Now()) {
  SetSizeLimit(MAX_RESULTS_FILE_BYTES, "results file");
  if (Xml2Document* document = GetDocument()) document->GetRoot().SetName(kRootName);
}

ResultsFile::~ResultsFile() = default;

void ResultsFile::SetSysInfo(const wxString& value) {
  sysInfo_ = value;
  ++sysInfoVersion_;
  sysInfoParsed_.reset();
}

bool ResultsFile::Read(const wxString& path, bool verify) {
  static const char kMethod[] = "ResultsFile::Read";
  if (!ExpandedFileExists(path)) {
    wxLogVerbose("%s: results file %s does not exist", kMethod, path);
    return false;
  }
  if (!ConfigFile::Read(path, kRootName)) {
    wxLogVerbose("%s: unable to read results file %s", kMethod, path);
    return false;
  }
  wxString reason;
  if (!CheckResultsDocumentRules(*GetDocument(), reason)) {
    wxLogWarning("%s: results file %s is not read: %s", kMethod, path, reason);
    return false;
  }
  const wxString key = ResultsKeyForVersion(GetDocument()->GetNodeContent("/results/data/version"));
  if (verify && !CheckSig(key, kDataPath)) {
    wxLogVerbose("%s: failed to validate results file signature", kMethod);
    return false;
  }
  if (!Parse()) {
    wxLogVerbose("%s: failed to parse results file %s", kMethod, path);
    return false;
  }
  return true;
}

namespace {

bool IdentifyFile(const wxString& path, platform::FileIdentity& identity) {
  return platform::IdentifyRegularFile(ExpandFileName(path), identity);
}

}  // namespace

std::vector<ResultsFile::HeaderField> ResultsFile::HeaderFields() const {
  return {
      {"benchmark", benchmark_},
      {"version", version_},
      {"projectname", projectName_},
      {"debug", BoolText(debug_)},
      {"valid", BoolText(valid_)},
      {"iterationcount", wxString::Format("%d", iterationCount_)},
      {"systemconditioning", BoolText(systemConditioning_)},
      {"errorcode", wxString::Format("%d", errorCode_)},
      {"errormessage", errorMessage_},
      {"overallperformance", ScoreText(overallScore_)},
      {"completiondate", completionDate_.IsValid() ? completionDate_.Format(kDateFormat) : wxString()},
      {"commandline", commandLine_},
  };
}

wxString ResultsFile::Fingerprint() const {
  wxString text;
  const wxChar separator = 0x1f;
  for (const HeaderField& field : HeaderFields()) text << field.text << separator;
  text << sysInfoVersion_ << separator << listsVersion_;
  return text;
}

bool ResultsFile::IsSavedUnchanged(const wxString& path, const wxString& fingerprint) const {
  if (savedFingerprint_.empty() || path != savedPath_ || fingerprint != savedFingerprint_) return false;
  platform::FileIdentity identity;
  return IdentifyFile(path, identity) && identity == savedFile_;
}

// While a save signs and writes the document, the results of each
// "iteration" element stand in it as one text that is written as it is: the
// elements' texts kept from when each was written, laid out as the
// formatting serialiser lays out element children. An element with text
// content is written the same at every depth, so only the layout around
// them depends on where the dump starts (the signature covers
// "/results/data" dumped on its own, the file dumps the whole document).
// The elements come back when the save is done, whichever way it went.
class ResultsFile::KeptResultTexts {
 public:
  explicit KeptResultTexts(const std::vector<BuiltElement>& built) {
    // Each element's parent, in order; the texts follow the list order that
    // placed them under it.
    for (const BuiltElement& element : built) {
      xmlNode* parent = element.node->parent;
      if (element.text.empty() || parent == nullptr || parent->type != XML_ELEMENT_NODE ||
          xmlStrcmp(parent->name, reinterpret_cast<const xmlChar*>("iteration")) != 0)
        continue;
      if (iterations_.empty() || iterations_.back().element != parent) {
        auto found = std::find_if(iterations_.begin(), iterations_.end(),
                                  [parent](const Iteration& iteration) { return iteration.element == parent; });
        // Results of one iteration usually follow one another.
        if (found == iterations_.end()) {
          iterations_.emplace_back();
          iterations_.back().element = parent;
          found = iterations_.end() - 1;
        }
        std::rotate(found, found + 1, iterations_.end());
      }
      iterations_.back().texts.push_back(&element.text);
    }
    // Only where every child is a kept element.
    std::vector<Iteration> whole;
    for (Iteration& iteration : iterations_) {
      size_t children = 0;
      for (xmlNode* child = iteration.element->children; child != nullptr; child = child->next) ++children;
      if (children == iteration.texts.size()) whole.push_back(std::move(iteration));
    }
    iterations_.swap(whole);
  }
  ~KeptResultTexts() { Restore(); }
  KeptResultTexts(const KeptResultTexts&) = delete;
  KeptResultTexts& operator=(const KeptResultTexts&) = delete;

  // Puts the texts in for a dump that starts `dataLevel` levels above
  // "/results/data" (0 when that element is dumped on its own).
  void Show(int dataLevel) {
    Restore();
    // data, measurement, iteration: the iteration's own level.
    const size_t level = static_cast<size_t>(dataLevel) + 2;
    const std::string childIndent = Indent(level + 1);
    const std::string closingIndent = Indent(level);
    for (Iteration& iteration : iterations_) {
      size_t length = 1 + closingIndent.size();
      for (const std::string* text : iteration.texts) length += childIndent.size() + text->size() + 1;
      std::string laidOut;
      laidOut.reserve(length);
      laidOut += '\n';
      for (const std::string* text : iteration.texts) laidOut.append(childIndent).append(*text).append(1, '\n');
      laidOut.append(closingIndent);
      xmlNode* shown = xmlNewDocTextLen(iteration.element->doc, reinterpret_cast<const xmlChar*>(laidOut.data()),
                                        static_cast<int>(laidOut.size()));
      if (shown == nullptr) continue;
      // Written without escaping: the texts are serialised elements.
      shown->name = xmlStringTextNoenc;
      shown->parent = iteration.element;
      iteration.first = iteration.element->children;
      iteration.last = iteration.element->last;
      iteration.element->children = shown;
      iteration.element->last = shown;
      iteration.shown = shown;
    }
  }

 private:
  struct Iteration {
    xmlNode* element = nullptr;
    std::vector<const std::string*> texts;
    xmlNode* first = nullptr;
    xmlNode* last = nullptr;
    xmlNode* shown = nullptr;
  };

  static std::string Indent(size_t level) { return std::string(2 * level, ' '); }

  void Restore() {
    for (Iteration& iteration : iterations_) {
      if (iteration.shown == nullptr) continue;
      iteration.element->children = iteration.first;
      iteration.element->last = iteration.last;
      iteration.shown->parent = nullptr;
      xmlFreeNode(iteration.shown);
      iteration.shown = nullptr;
    }
  }

  std::vector<Iteration> iterations_;
};

bool ResultsFile::Save(const wxString& path) {
  static const char kMethod[] = "ResultsFile::Save";
  // A checkpoint after nothing new would write the very same bytes again
  // (and rebuild, sign and flush a document as large as the description).
  const wxString fingerprint = Fingerprint();
  if (IsSavedUnchanged(path, fingerprint)) return true;
  if (!Serialize()) {
    wxLogVerbose("%s: failed to serailize results file %s", kMethod, path);
    return false;
  }
  // A result's element is serialised once, when it is written, not at
  // every save of the run: the signed and the written text take it as kept.
  KeptResultTexts kept(builtElements_);
  kept.Show(0);
  if (!Sign(GetKey(KEY_DOCUMENT_SIGNING), kDataPath)) {
    wxLogVerbose("%s: failed to sign results file %s", kMethod, path);
    return false;
  }
  kept.Show(1);
  if (!ConfigFile::Save(path)) {
    wxLogVerbose("%s: failed to save results file %s", kMethod, path);
    return false;
  }
  platform::FileIdentity identity;
  if (IdentifyFile(path, identity)) {
    savedPath_ = path;
    savedFingerprint_ = fingerprint;
    savedFile_ = identity;
  }
  return true;
}

bool ResultsFile::Serialize() {
  static const char kMethod[] = "ResultsFile::Serialize";
  savedFingerprint_.clear();
  // The replaced document lives until this call returns, whichever way.
  struct ReleasePrevious {
    ResultsFile& file;
    ~ReleasePrevious() {
      file.sysInfoMoving_ = nullptr;
      file.previousDocument_.reset();
    }
  } releasePrevious{*this};
  previousDocument_ = std::move(document_);
  if (sysInfoParsed_ != nullptr && previousDocument_ != nullptr) {
    // Only the element the last save placed from the current description.
    Xml2Node placed = previousDocument_->FindNode("/results/data/sysinfo");
    if (placed.IsValid() && placed.GetXmlNode()->_private == this) sysInfoMoving_ = placed.GetXmlNode();
  }
  document_ = std::make_unique<Xml2Document>();
  document_->SetVersion("1.0");
  document_->SetEncoding("UTF-8");
  if (!document_->IsValid()) {
    wxLogVerbose("%s: invalid results file document", kMethod);
    document_.reset();
    return false;
  }
  Xml2Document* document = document_.get();
  document->SetRoot(Xml2Node::CreateElement(*document, kRootName));
  if (!document->GetRoot().IsValid()) {
    wxLogVerbose("%s: invalid results file root node", kMethod);
    document_.reset();
    return false;
  }
  document->SetSchemaLocation("Results.xsd");
  // Built child by child rather than by path: the document is new, so each
  // path would only be searched for, not found, and created the same way.
  Xml2Node data = document->GetRoot().NewChild("data");
  for (const auto& field : HeaderFields()) data.NewChild(field.element).SetContent(field.text);
  if (!SerializeSysInfo()) {
    wxLogWarning("%s: failed to serialize results system information measurements", kMethod);
    return false;
  }
  if (!SerializeMeasurements()) {
    wxLogWarning("%s: failed to serialize results measurements", kMethod);
    return false;
  }
  return true;
}

bool ResultsFile::SerializeSysInfo() {
  static const char kMethod[] = "ResultsFile::SerializeSysInfo";
  if (sysInfo_.empty()) return true;
  if (GetDocument() == nullptr) return false;
  if (sysInfoParsed_ == nullptr) {
    sysInfoParsed_ = std::make_unique<Xml2Document>();
    sysInfoParsed_->SetEncoding("UTF-8");
    sysInfoReads_ = sysInfoParsed_->LoadString(sysInfo_, true) && sysInfoParsed_->GetRoot().IsValid();
  }
  Xml2Document* document = GetDocument();
  if (document->FindNode("/results/data/sysinfo").IsValid()) {
    wxLogVerbose("%s: system information already exists", kMethod);
    return false;
  }
  Xml2Node data = document->FindNode(kDataPath);
  if (!data.IsValid()) {
    wxLogVerbose("%s: invalid data node", kMethod);
    return false;
  }
  if (!sysInfoReads_) {
    // Left out rather than failing the save: a failed save ends the run.
    wxLogWarning("%s: the stored system description does not read or does not validate; it is left out", kMethod);
    return true;
  }
  Xml2Node placed;
  if (sysInfoMoving_ != nullptr) {
    // Still linked in the replaced document, whose namespace its elements
    // name until they are given the new one.
    xmlUnlinkNode(sysInfoMoving_);
    placed = data.AppendChild(XmlNodePtr(sysInfoMoving_));
    sysInfoMoving_ = nullptr;
    data.SetNamespaceRecursive(data.GetXmlNode()->ns);
  } else {
    placed = data.AppendCopy(sysInfoParsed_->GetRoot());
  }
  if (placed.IsValid()) placed.GetXmlNode()->_private = this;
  return true;
}

bool ResultsFile::SerializeMeasurements() {
  static const char kMethod[] = "ResultsFile::SerializeMeasurements";
  if (GetDocument() == nullptr) return false;
  Xml2Node data = GetDocument()->FindNode(kDataPath);
  if (!data.IsValid()) {
    wxLogVerbose("%s: invalid data node", kMethod);
    return false;
  }
  Xml2Node measurement = data.NewChild("measurement", wxString());
  // The elements the last build wrote that are still in the document this
  // build replaces (a document read or loaded since holds none of them).
  std::vector<BuiltElement> previous;
  previous.swap(builtElements_);
  builtElements_.reserve(results_.size());
  std::vector<const xmlNode*> live;
  if (previousDocument_ != nullptr && !previous.empty()) {
    const Xml2Node old = previousDocument_->FindNode("/results/data/measurement");
    for (Xml2Node child = old.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
      if (child.GetXmlNode()->_private == &builtElements_) live.push_back(child.GetXmlNode());
      if (child.IsElement() && child.GetName() == "iteration")
        for (Xml2Node result = child.GetFirstChild(); result.IsValid(); result = result.GetNext())
          if (result.GetXmlNode()->_private == &builtElements_) live.push_back(result.GetXmlNode());
    }
    std::sort(live.begin(), live.end());
  }
  // The "iteration" elements made so far by number: each result finds its
  // own without looking through the others.
  std::unordered_map<int32_t, Xml2Node> iterations;
  for (size_t index = 0; index < results_.size(); ++index) {
    const auto& item = results_[index];
    if (!item) {
      wxLogVerbose("%s: invalid result item", kMethod);
      return false;
    }
    Xml2Node parent = measurement;
    if (item->GetIteration() >= 1) {
      Xml2Node& made = iterations[item->GetIteration()];
      if (!made.IsValid()) {
        made = measurement.NewChild("iteration", wxString());
        if (!made.IsValid()) {
          wxLogVerbose("%s: unable to add iteration item", kMethod);
          return false;
        }
        made.NewProp("number", IntText(item->GetIteration()), wxString());
      }
      parent = made;
    }
    PlaceResult(parent, index, previous, live);
  }
  Xml2Node overall;
  for (const auto& item : scenarioScores_) {
    if (!item) {
      wxLogVerbose("%s: invalid overall item", kMethod);
      return false;
    }
    if (!overall.IsValid()) {
      overall = measurement.NewChild("overall", wxString());
      if (!overall.IsValid()) {
        wxLogVerbose("%s: unable to add overall item", kMethod);
        return false;
      }
    }
    Item2Node(overall, item.get());
  }
  return true;
}

namespace {

// A result element, its attributes and its text into `document`.
void SetElementDocument(xmlNode* element, xmlDoc* document) {
  element->doc = document;
  for (xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
    attribute->doc = document;
    for (xmlNode* text = attribute->children; text != nullptr; text = text->next) text->doc = document;
  }
  for (xmlNode* child = element->children; child != nullptr; child = child->next) child->doc = document;
}

}  // namespace

ResultsFile::BuiltElement ResultsFile::BuiltElement::Of(const ResultItem& item, xmlNode* node) {
  BuiltElement built;
  built.item = &item;
  built.node = node;
  built.argument = item.GetArgument();
  built.name = item.GetName();
  built.version = item.GetVersion();
  built.section = item.GetSection();
  built.group = item.GetGroupId();
  built.score = item.GetScore();
  built.measureTime = item.GetMeasureTime();
  built.waitTime = item.GetWaitTime();
  return built;
}

bool ResultsFile::BuiltElement::Writes(const ResultItem& written) const {
  static const wxString kScenario("scenario");
  return &written == item && written.GetScore() == score && written.GetMeasureTime() == measureTime &&
         written.GetWaitTime() == waitTime && written.GetStepName() == kScenario &&
         written.GetArgument() == argument && written.GetName() == name && written.GetVersion() == version &&
         written.GetSection() == section && written.GetGroupId() == group;
}

void ResultsFile::PlaceResult(Xml2Node& parent, size_t index, std::vector<BuiltElement>& previous,
                              const std::vector<const xmlNode*>& live) {
  const ResultItem& item = *results_[index];
  if (index < previous.size() && previous[index].Writes(item) &&
      std::binary_search(live.begin(), live.end(), previous[index].node)) {
    xmlNode* node = previous[index].node;
    // Still linked in the replaced document, whose namespace it names
    // until it is given the new one; its content has none. Its attributes
    // and text join the new document here: neither document has a
    // dictionary or IDs, and the toolkit's general move walks the element
    // looking for them.
    xmlUnlinkNode(node);
    SetElementDocument(node, parent.GetXmlNode()->doc);
    if (parent.AppendChild(XmlNodePtr(node)).IsValid()) {
      xmlSetNs(node, parent.GetXmlNode()->ns);
      builtElements_.push_back(std::move(previous[index]));
    }
    return;
  }
  xmlNode* last = parent.GetXmlNode() != nullptr ? parent.GetXmlNode()->last : nullptr;
  Item2Node(parent, &item);
  xmlNode* written = parent.GetXmlNode() != nullptr ? parent.GetXmlNode()->last : nullptr;
  if (written == nullptr || written == last) return;
  written->_private = &builtElements_;
  builtElements_.push_back(BuiltElement::Of(item, written));
  // Dumped as the document's own saves dump it (a lone node is UTF-8).
  std::unique_ptr<xmlBuffer, void (*)(xmlBuffer*)> buffer(xmlBufferCreate(), xmlBufferFree);
  if (buffer != nullptr && xmlNodeDump(buffer.get(), written->doc, written, 0, 1) >= 0)
    builtElements_.back().text.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                                      static_cast<size_t>(xmlBufferLength(buffer.get())));
}

bool ResultsFile::Item2Node(Xml2Node& parent, const ResultItem* item) {
  if (!parent.IsValid() || item == nullptr) return false;
  if (item->GetStepName() != "scenario") {
    wxLogWarning("%s: Ignoring %s measurement", "ResultsFile::Item2Node", item->GetStepName());
    return true;
  }
  Xml2Node element = parent.NewChild("scenario", item->GetArgument());
  if (!element.IsValid()) return false;
  element.NewProp("name", item->GetName(), wxString());
  element.NewProp("version", item->GetVersion(), wxString());
  element.NewProp("section", item->GetSection(), wxString());
  if (!item->GetGroupId().empty()) element.NewProp("group", item->GetGroupId(), wxString());
  if (item->GetScore() != -1.0) element.NewProp("performance", ScoreText(item->GetScore()), wxString());
  if (item->GetMeasureTime() > 0)
    element.NewProp("measuretime", IntText(item->GetMeasureTime()), wxString());
  if (item->GetWaitTime() > 0) element.NewProp("waittime", IntText(item->GetWaitTime()), wxString());
  return true;
}

bool ResultsFile::Parse() {
  Xml2Document* document = GetDocument();
  if (document == nullptr) return false;
  // Every field from the one element whose signature was checked, never
  // from a look-alike elsewhere in the document.
  const Xml2Node data = document->FindNode(kDataPath);
  auto text = [document, &data](const char* element) {
    return data.IsValid() ? document->XPath(data, element).GetContent() : wxString();
  };
  benchmark_ = text("benchmark");
  version_ = text("version");
  projectName_ = text("projectname");
  debug_ = text("debug") == "true";
  valid_ = text("valid") == "true";
  iterationCount_ = LeadingInt32(text("iterationcount"));
  systemConditioning_ = text("systemconditioning") == "true";
  errorCode_ = LeadingInt32(text("errorcode"));
  errorMessage_ = text("errormessage");
  // A file without the element has no overall score; one with it holds its
  // leading number.
  overallScore_ = -1.0;
  if (data.IsValid() && document->XPath(data, "overallperformance").IsValid()) {
    double score = 0.0;
    ParseLeadingDouble(text("overallperformance"), score);
    overallScore_ = score;
  }
  const wxString date = text("completiondate");
  wxDateTime parsedDate;
  wxString::const_iterator end;
  if (parsedDate.ParseFormat(date, kDateFormat, &end) && end == date.end()) completionDate_ = parsedDate;
  ParseSysInfo();
  bool parsed = true;
  if (!ParseMeasurements()) {
    wxLogWarning("%s: failed to parse measurements in results file", "ResultsFile::Parse");
    parsed = false;
  }
  commandLine_ = text("commandline");
  return parsed;
}

bool ResultsFile::ParseSysInfo() {
  sysInfo_.clear();
  ++sysInfoVersion_;
  sysInfoParsed_.reset();
  Xml2Document* document = GetDocument();
  if (document == nullptr) return false;
  const Xml2Node data = document->FindNode(kDataPath);
  Xml2Node sysinfo = data.IsValid() ? document->XPath(data, "sysinfo") : Xml2Node();
  if (sysinfo.IsValid()) sysInfo_ = document->NodeToString(sysinfo);
  return true;
}

bool ResultsFile::ParseMeasurements() {
  static const char kMethod[] = "ResultsFile::ParseMeasurements";
  ++listsVersion_;
  results_.clear();
  scenarioScores_.clear();
  int32_t index = 0;
  if (GetDocument() == nullptr) return false;
  const Xml2Node data = GetDocument()->FindNode(kDataPath);
  Xml2Node measurement = data.IsValid() ? GetDocument()->XPath(data, "measurement") : Xml2Node();
  // Every "iteration" element counts, also when a result written directly
  // into "measurement" stands between two of them.
  for (Xml2Node iteration = measurement.GetFirstChild(); iteration.IsValid(); iteration = iteration.GetNext()) {
    if (!iteration.IsElement() || iteration.GetName() != "iteration") continue;
    int32_t number = 0;
    if (!ParseLeadingInt32(iteration.GetProp("number", wxString()), number)) {
      wxLogVerbose("%s: failed to parse scenario iteration number", kMethod);
      return false;
    }
    for (Xml2Node child = iteration.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
      if (!child.IsElement()) continue;
      std::unique_ptr<ResultItem> item = Node2Item(child);
      if (!item) {
        wxLogVerbose("%s: failed to allocate result item", kMethod);
        return false;
      }
      item->SetIndex(index++);
      item->SetIteration(number);
      results_.push_back(std::move(item));
    }
  }
  Xml2Node overall = measurement.FindChildElement("overall");
  for (Xml2Node child = overall.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
    if (!child.IsElement()) continue;
    std::unique_ptr<ResultItem> item = Node2Item(child);
    if (!item) {
      wxLogVerbose("%s: failed to allocate overall result item", kMethod);
      return false;
    }
    item->SetIndex(index++);
    scenarioScores_.push_back(std::move(item));
  }
  return true;
}

std::unique_ptr<ResultItem> ResultsFile::Node2Item(const Xml2Node& element) {
  if (!element.IsValid()) return nullptr;
  auto item = std::make_unique<ResultItem>();
  item->SetStepName(element.GetName());
  if (element.GetName() != "scenario") return item;
  item->SetName(element.GetProp("name", wxString()));
  item->SetVersion(element.GetProp("version", wxString()));
  item->SetSection(element.GetProp("section", wxString()));
  item->SetGroupId(element.GetProp("group", wxString()));
  double score = 0.0;
  item->SetScore(ParseLeadingDouble(element.GetProp("performance", wxString()), score) ? score : -1.0);
  int32_t number = 0;
  item->SetMeasureTime(ParseLeadingInt32(element.GetProp("measuretime", wxString()), number) ? number : 0);
  item->SetWaitTime(ParseLeadingInt32(element.GetProp("waittime", wxString()), number) ? number : 0);
  item->SetArgument(element.GetContent());
  return item;
}

bool ResultsFile::AddResultItem(std::unique_ptr<ResultItem> item) {
  static const char kMethod[] = "ResultsFile::AddResultItem";
  if (!item) {
    wxLogWarning("%s: failed to add null measurement", kMethod);
    return false;
  }
  for (auto& held : results_) {
    if (!held) {
      wxLogVerbose("%s: invalid result item", kMethod);
      continue;
    }
    // The number first: it tells most records apart at once.
    if (held->GetIteration() == item->GetIteration() && held->GetName() == item->GetName()) {
      wxLogVerbose("%s: result already exist.", kMethod);
      ++listsVersion_;
      held->SetScore(item->GetScore());
      return true;
    }
  }
  ++listsVersion_;
  results_.push_back(std::move(item));
  return true;
}
