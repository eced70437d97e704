#pragma once

#include "sysdesc/parsers/SysDesParseSIW_2011_02_03.h"

// Reports of this release read like those of the one before; the class is
// there so that the release is recognised.
class SysDesParseSIW_2011_02_03a : public SysDesParseSIW_2011_02_03 {
 public:
  explicit SysDesParseSIW_2011_02_03a(Xml2Document& document);
};
