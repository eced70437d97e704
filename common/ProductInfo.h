#pragma once

// What the product calls itself, shared by both programs and their windows.
// The window title "maker product version" is also what the single-instance
// check of each program searches for.
namespace product {

inline constexpr char kMakerName[] = "Tovix";
inline constexpr char kProductName[] = "Vantora 2012";
inline constexpr char kServerProductName[] = "Vantora 2012 Server";
inline constexpr char kVersion[] = "1.0.2.128";
// Shown as is: it names the bitness the product was released for, not this
// build's.
inline constexpr char kBitness[] = "64";

// The two programs, which share a benchmark folder's files and so claim the
// folder before they touch it.
inline constexpr const char* kFolderPrograms[] = {kProductName, kServerProductName};

}  // namespace product
