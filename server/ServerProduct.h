#pragma once

#include "common/ProductInfo.h"

// What the harness server calls itself.
constexpr const char* SERVER_MAKER = product::kMakerName;
constexpr const char* BENCHMARK_PRODUCT = product::kProductName;
constexpr const char* SERVER_PRODUCT = product::kServerProductName;
constexpr const char* SERVER_VERSION = product::kVersion;
constexpr const char* SERVER_BITNESS = product::kBitness;
// The name the single-instance claim is made under.
constexpr char SERVER_INSTANCE_NAME[] = "Vantora 2012 Server.exe";
// Every line in the server's window starts with its time.
constexpr char SERVER_LOG_TIMESTAMP[] = "[%Y-%m-%d %H:%M:%S] ";
