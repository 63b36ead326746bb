# Sourced by the sanitizer scripts: the same options while building (test discovery runs the
# test programs) and while testing or fuzzing. Any report fails the run: UBSan stops at the
# first finding, ASan at the first memory error, LSan at exit if anything leaked, TSan at the
# first race.
sanitizer_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$sanitizer_root/tests/sanitizers/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$sanitizer_root/tests/sanitizers/tsan.supp:print_suppressions=0"
