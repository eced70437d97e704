/*
 * Maps report titles to versions, and versions to parser factories, through one table whose row
 * index is the version. SysDesReportVersion finds the row of a title; SysDesMakeParser builds the
 * parser of a row.
 */
#include "sysdesc/parsers/SysDesReportReleases.h"

#include <iterator>

#include "sysdesc/parsers/SysDesParseSIW.h"
#include "sysdesc/parsers/SysDesParseSIW_2009_10_02.h"

namespace {

struct SysDesReportRelease {
  const char* title;
  // Filled with one Make<T> instantiation per parser type.
  std::unique_ptr<SysDesParse> (*makeParser)(Xml2Document& document);
};

template <class Parser>
std::unique_ptr<SysDesParse> Make(Xml2Document& document) {
  return std::make_unique<Parser>(document);
}

constexpr SysDesReportRelease kReleases[] = {
    {"SIW 1.0.20091002", &Make<SysDesParseSIW_2009_10_02>},
    {"SIW 1.1.20110203", &Make<SysDesParseSIW_2011_02_03>},
    {"SIW 1.1.20110203a", &Make<SysDesParseSIW_2011_02_03a>},
    {"SIW 1.1.20110721", &Make<SysDesParseSIW_2011_07_21>},
    {"SIW 1.1.20110921", &Make<SysDesParseSIW_2011_09_21>},
    {"SIW 1.1.20111029a", &Make<SysDesParseSIW_2011_10_29a>},
    {"SIW 1.1.20111029b", &Make<SysDesParseSIW_2011_10_29b>},
    {"SIW 1.1.20120125", &Make<SysDesParseSIW_2012_01_25>},
    {"SIW 1.1.20120323", &Make<SysDesParseSIW_2012_03_23>},
};

}  // namespace

int SysDesReportVersion(const wxString& title) {
  for (size_t version = 0; version < std::size(kReleases); ++version)
    if (title == kReleases[version].title) return static_cast<int>(version);
  // An unmatched title, including an empty one, falls back to row 0.
  return 0;
}

std::unique_ptr<SysDesParse> SysDesMakeParser(int version, Xml2Document& document) {
  // Negative or too-large versions also fall back to row 0, so the index always stays inside the
  // table.
  if (version < 0 || static_cast<size_t>(version) >= std::size(kReleases)) version = 0;
  return kReleases[version].makeParser(document);
}
