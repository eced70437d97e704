/* Our stand-in for the outside system-information library: the functions
   the system description looks up by name. Plain C calling convention. */
#ifndef VANTORA_SIW_H
#define VANTORA_SIW_H

#ifdef __cplusplus
extern "C" {
#endif

/* Which pages the next report holds; every bit is set until a call says
   otherwise, and bits not listed are ignored.
   Software: 0x1 operating system, 0x2 locale.
   Hardware: 0x1 system summary, 0x2 motherboard, 0x4 processor, 0x8 memory,
   0x10 sensors, 0x20 disks, 0x40 volumes, 0x80 video adapters and monitors,
   0x100 sound, 0x200 USB, 0x400 PCI, 0x4000 batteries.
   Network: 0x1 adapters with their addresses, 0x2 routes and gateways,
   0x4 name servers. */
__attribute__((visibility("default"))) void SetSoftwareOptions(unsigned int mask);
__attribute__((visibility("default"))) void SetHardwareOptions(unsigned int mask);
__attribute__((visibility("default"))) void SetNetworkOptions(unsigned int mask);

/* The report of this machine as NUL-terminated UTF-8 XML: root "report"
   with its release in "Title", then "software", "hardware" and "network",
   each of "page" elements (named by "Title") holding "item" elements
   ("Property", "Value"), nested where a property has parts. The text
   belongs to the library and stays valid until the next call. Reads
   the machine only. */
__attribute__((visibility("default"))) const char* GetInfoA(void);

#ifdef __cplusplus
}
#endif

#endif
