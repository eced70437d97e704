/* Our stand-in for the outside system-information library: the functions
   the system description looks up by name. Plain C calling convention. */
#ifndef VANTORA_SIW_H
#define VANTORA_SIW_H

#ifdef __cplusplus
extern "C" {
#endif

/* Which parts the next report holds; every bit is set until a call says
   otherwise. Software: 0x1 the operating system. Hardware: 0x1 the system
   summary (DMI), 0x2 the processor, 0x4 the memory, 0x8 the disks, 0x10
   the video adapters and monitors. Network: 0x1 the network adapters. */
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
