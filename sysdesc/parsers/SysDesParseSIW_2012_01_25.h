#pragma once

#include "sysdesc/parsers/SysDesParseSIW_2011_10_29b.h"

// Reports of this release read like those of the one before; the class is
// there so that the release is recognised.
class SysDesParseSIW_2012_01_25 : public SysDesParseSIW_2011_10_29b {
 public:
  explicit SysDesParseSIW_2012_01_25(Xml2Document& document);
};
