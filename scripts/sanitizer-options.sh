# Sourced by the scripts that run sanitizer builds: the first error stops the program with its stack,
# and leaks of third-party libraries' one-time set-up are not reported (scripts/lsan.supp says which).
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0"
