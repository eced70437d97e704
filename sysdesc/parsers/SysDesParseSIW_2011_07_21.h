#pragma once

#include "sysdesc/parsers/SysDesParseSIW_2011_02_03a.h"

// Reports of this release read like those of the one before; the class is
// there so that the release is recognised.
class SysDesParseSIW_2011_07_21 : public SysDesParseSIW_2011_02_03a {
 public:
  explicit SysDesParseSIW_2011_07_21(Xml2Document& document);
};
