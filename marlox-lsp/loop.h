#pragma once

#include "marlox-lsp/protocol.h"

namespace marlox::lsp {

// Serves the protocol on `input` and `output` (file descriptors) until `exit` or the end
// of input; log lines go to standard error. The exit status: 0 after `shutdown`, else 1.
int serve(int input, int output, Settings settings = {});

}  // namespace marlox::lsp
