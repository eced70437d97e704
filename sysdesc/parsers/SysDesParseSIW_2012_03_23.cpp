/*
 * Builds this release's parser by handing the document to its parent's constructor, adding
 * nothing.
 */
#include "sysdesc/parsers/SysDesParseSIW_2012_03_23.h"

SysDesParseSIW_2012_03_23::SysDesParseSIW_2012_03_23(Xml2Document& document) : SysDesParseSIW_2012_01_25(document) {}
