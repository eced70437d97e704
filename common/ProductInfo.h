#pragma once

// What the product calls itself, shared by both programs and their windows.
// The window title "maker product version" is also what the single-instance
// check of each program searches for.
namespace product {

inline constexpr char kMakerName[] = "Tovix";
inline constexpr char kProductName[] = "Vantora 2012";
inline constexpr char kVersion[] = "1.0.2.128";
// Shown as is: it names the bitness the product was released for, not this
// build's.
inline constexpr char kBitness[] = "64";

}  // namespace product
