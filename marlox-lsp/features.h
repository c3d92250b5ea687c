#pragma once

#include <optional>
#include <string>
#include <vector>

#include "marlox-base/json_writer.h"
#include "marlox-engine/scan.h"
#include "marlox-lsp/analysis.h"
#include "marlox-lsp/document.h"
#include "marlox-lsp/jsonrpc.h"
#include "marlox-lsp/protocol.h"

namespace marlox::lsp {

// The name every diagnostic gives as its source.
inline constexpr std::string_view kSource = "marlox-lint";

// Writes the `diagnostics` member of `textDocument/publishDiagnostics` for the analysis of
// `document`: the one message too large to build as a value first, as it holds a location for
// every increment of every unit over its threshold.
void write_diagnostics(JsonWriter& out, const Document& document, const Analysis& analysis,
                       Encoding encoding);

// "cognitive complexity 18 is over the threshold 15", with what a baseline adds to it.
std::string diagnostic_message(const JudgedUnit& unit);

// The command of the lens above a block that could move into a function of its own, with
// the document's uri and the block's range: the server asks the client to select it.
inline constexpr std::string_view kSelectCommand = "marlox-lint.selectExtraction";

// The `window/showDocument` parameters that select the range of a `kSelectCommand`'s
// arguments; nothing for arguments that are not a uri and a range.
std::optional<Json> selection_request(const Json& arguments);

// The code lenses of `textDocument/codeLens`: the score above each unit, and above each
// block that could move out of a unit over its threshold, what both would score then.
Json code_lenses(const Document& document, const Analysis& analysis, Encoding encoding,
                 const Settings& settings);

// The hover of `textDocument/hover` on a unit's name: its score and increments; null
// elsewhere.
Json hover(const Document& document, const Analysis& analysis, Position position,
           Encoding encoding);

// The code actions of `textDocument/codeAction` for the units over their threshold whose
// names lie in `range`: a marker comment inserted where the language takes it.
Json code_actions(const Document& document, const Analysis& analysis, const Range& range,
                  Encoding encoding, Parsers& parsers);

// The reason that the inserted marker comment carries until the user writes one.
inline constexpr std::string_view kPlaceholderReason = "explain why this has to stay complex";

}  // namespace marlox::lsp
