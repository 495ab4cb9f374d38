#include "host/web/show_from.h"

#include "pc/vga/vga.h"

namespace web {

ShowFrom::ShowFrom(pc::HostLink& host, int64_t first_frame)
    : host_(host), first_frame_(first_frame), start_ns_(pc::Vga::retrace_start_ns(first_frame)) {}

}  // namespace web
