/*
 * Seven later report releases, each a class that only inherits its predecessor's constructor,
 * paths and reading, so every one of them reads reports exactly as SysDesParseSIW_2011_02_03 does.
 */
#pragma once

#include "sysdesc/parsers/SysDesParseSIW_2011_02_03.h"

// Releases whose reports read exactly like their predecessor's: each class
// is there so that its release is recognised, and only inherits.
class SysDesParseSIW_2011_02_03a : public SysDesParseSIW_2011_02_03 {
 public:
  using SysDesParseSIW_2011_02_03::SysDesParseSIW_2011_02_03;
};
// Its constructors are inherited through `using`, so it is built from the same Xml2Document and
// sets no paths of its own.
class SysDesParseSIW_2011_07_21 : public SysDesParseSIW_2011_02_03a {
 public:
  using SysDesParseSIW_2011_02_03a::SysDesParseSIW_2011_02_03a;
};
class SysDesParseSIW_2011_09_21 : public SysDesParseSIW_2011_07_21 {
 public:
  using SysDesParseSIW_2011_07_21::SysDesParseSIW_2011_07_21;
};
class SysDesParseSIW_2011_10_29a : public SysDesParseSIW_2011_09_21 {
 public:
  using SysDesParseSIW_2011_09_21::SysDesParseSIW_2011_09_21;
};
class SysDesParseSIW_2011_10_29b : public SysDesParseSIW_2011_10_29a {
 public:
  using SysDesParseSIW_2011_10_29a::SysDesParseSIW_2011_10_29a;
};
class SysDesParseSIW_2012_01_25 : public SysDesParseSIW_2011_10_29b {
 public:
  using SysDesParseSIW_2011_10_29b::SysDesParseSIW_2011_10_29b;
};
class SysDesParseSIW_2012_03_23 : public SysDesParseSIW_2012_01_25 {
 public:
  using SysDesParseSIW_2012_01_25::SysDesParseSIW_2012_01_25;
};
