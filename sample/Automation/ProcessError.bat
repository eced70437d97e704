#!/bin/sh
# Run by the benchmark after a harness or script error, without arguments,
# while the error is documented. It records what the machine looked like at
# that moment next to the application log; its exit code is only logged.
out="${BENCHMARK_DIR:-.}/bin/process-error.txt"
{
  echo "=== $(date '+%Y-%m-%d %H:%M:%S')"
  uptime 2> /dev/null
  df -h "${BENCHMARK_DIR:-.}" 2> /dev/null
  ps -eo pid,ppid,stat,etime,args --sort=-pcpu 2> /dev/null | head -n 15
} >> "$out" 2>&1
exit 0
