#pragma once

// What the harness server calls itself.
constexpr char SERVER_MAKER[] = "Tovix";
constexpr char BENCHMARK_PRODUCT[] = "Vantora 2012";
constexpr char SERVER_PRODUCT[] = "Vantora 2012 Server";
constexpr char SERVER_VERSION[] = "1.0.2.128";
// Shown as is: it names the bitness the product was released for, not this
// build's.
constexpr char SERVER_BITNESS[] = "64";
// The name the single-instance claim is made under.
constexpr char SERVER_INSTANCE_NAME[] = "Vantora 2012 Server.exe";
// Every line in the server's window starts with its time.
constexpr char SERVER_LOG_TIMESTAMP[] = "[%Y-%m-%d %H:%M:%S] ";
