#include "common/XmlPercentReferences.h"

#include <string>
#include <string_view>

namespace {

using View = std::wstring_view;
constexpr size_t kNone = View::npos;

constexpr View kReference = L"&#37;";
constexpr View kCdataStart = L"<![CDATA[";
constexpr View kCdataEnd = L"]]>";
// A CDATA section cannot hold a reference: it is closed around each one.
constexpr View kCdataReference = L"]]>&#37;<![CDATA[";

bool IsBlank(wchar_t character) {
  return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

// The written text goes to a sink in pieces, so that its length and the
// text itself come from one walk and cannot disagree.
class LengthSink {
 public:
  void Put(View piece) { length_ += piece.size(); }
  size_t Length() const { return length_; }

 private:
  size_t length_ = 0;
};

class AppendSink {
 public:
  explicit AppendSink(wxString& out) : out_(out) {}
  void Put(View piece) {
    if (!piece.empty()) out_.append(piece.data(), piece.size());
  }

 private:
  wxString& out_;
};

// Puts `text` with "%" written as `percent`.
template <class Sink>
void PutWith(View text, View percent, Sink& sink) {
  for (size_t found = text.find('%'); found != kNone; found = text.find('%')) {
    sink.Put(text.substr(0, found));
    sink.Put(percent);
    text.remove_prefix(found + 1);
  }
  sink.Put(text);
}

// Puts `text` with every "%%" parted by a blank.
template <class Sink>
void PutParted(View text, Sink& sink) {
  for (size_t found = text.find(L"%%"); found != kNone; found = text.find(L"%%")) {
    sink.Put(text.substr(0, found + 1));
    sink.Put(L" ");
    text.remove_prefix(found + 1);
  }
  sink.Put(text);
}

// The end (one past) of the tag that starts at `at`: its closing ">" outside
// quoted attribute values, or the end of the text.
size_t TagEnd(View text, size_t at) {
  wchar_t quote = 0;
  for (++at; at < text.size(); ++at) {
    const wchar_t character = text[at];
    if (quote != 0) {
      if (character == quote) quote = 0;
    } else if (character == '"' || character == '\'') {
      quote = character;
    } else if (character == '>') {
      return at + 1;
    }
  }
  return text.size();
}

// The end (one past) of `terminator` found from `at`, or the end of the text.
size_t EndOf(View text, size_t at, View terminator) {
  const size_t found = text.find(terminator, at);
  return found == kNone ? text.size() : found + terminator.size();
}

// The end of a declaration such as a document type, whose internal subset
// in brackets may hold ">".
size_t DeclarationEnd(View text, size_t at) {
  int depth = 0;
  for (; at < text.size(); ++at) {
    if (text[at] == '[') ++depth;
    if (text[at] == ']' && depth > 0) --depth;
    if (text[at] == '>' && depth == 0) return at + 1;
  }
  return text.size();
}

template <class Sink>
void PutReferenced(View xml, Sink& sink) {
  size_t at = 0;
  while (at < xml.size()) {
    const size_t markup = xml.find('<', at);
    const size_t textEnd = markup == kNone ? xml.size() : markup;
    PutWith(xml.substr(at, textEnd - at), kReference, sink);
    if (textEnd == xml.size()) break;
    at = textEnd;
    const View rest = xml.substr(at);
    size_t end = 0;
    if (rest.starts_with(L"<!--")) {
      end = EndOf(xml, at + 4, L"-->");
      PutParted(xml.substr(at, end - at), sink);
    } else if (rest.starts_with(kCdataStart)) {
      end = EndOf(xml, at + kCdataStart.size(), kCdataEnd);
      PutWith(xml.substr(at, end - at), kCdataReference, sink);
    } else if (rest.starts_with(L"<?")) {
      end = EndOf(xml, at + 2, L"?>");
      PutParted(xml.substr(at, end - at), sink);
    } else if (rest.starts_with(L"<!")) {
      end = DeclarationEnd(xml, at + 2);
      PutParted(xml.substr(at, end - at), sink);
    } else {
      end = TagEnd(xml, at);
      PutWith(xml.substr(at, end - at), kReference, sink);
    }
    at = end;
  }
}

}  // namespace

bool LooksLikeXmlDocument(const wxString& value) {
  const std::wstring& text = value.ToStdWstring();
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first == text.size() || text[first] != '<') return false;
  size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  return text[last - 1] == '>';
}

void AppendPercentsAsReferences(const wxString& xml, wxString& out) {
  AppendSink sink(out);
  PutReferenced(View(xml.ToStdWstring()), sink);
}

size_t PercentReferencesLength(const wxString& xml) {
  LengthSink sink;
  PutReferenced(View(xml.ToStdWstring()), sink);
  return sink.Length();
}
