#include "kernels.h"

std::size_t find_line_break(const char* p, std::size_t n) { return find_line_break_scalar(p, n); }

mark_counts count_marks(const char* p, std::size_t n) { return count_marks_scalar(p, n); }
