/*
 * Produces the self-contained HTML page: write_page emits the head with its inline style and
 * content policy, a JSON data block filled by write_html_data, then the inline script. Output
 * passes through BlockWriter, which gathers pieces into 64 KiB blocks and keeps only the first
 * sink error; the data alone also passes through ScriptSafe so nothing in it can close its script
 * element. HtmlFormat exposes the page as a report format that asks for explanations, sources,
 * history and suggestions, and html_page renders the same page into a string.
 */
#include "marlox-report/html_report.h"

#include <variant>

#include "marlox-base/files.h"
#include "marlox-report/html_assets.h"
#include "marlox-report/html_report_data.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

// The page may run its own inline script and style and show inline images; it may load
// nothing, so even a name that slipped through as markup could not reach the network.
constexpr std::string_view kPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:";

// The title comes from the workspace root's name, so it is HTML-escaped; the style sheet is
// inserted as is.
std::string head(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
         std::string(kPolicy) + "\">\n<meta name=\"generator\" content=\"marlox-lint " +
         MARLOX_VERSION + "\">\n<title>Cognitive complexity \u2014 " + html_escaped(title) +
         "</title>\n<style>\n" + std::string(kHtmlStyle) + "</style>\n</head>\n";
}

// The data element has type application/json, so the browser does not execute it as code.
constexpr std::string_view kBodyBeforeData =
    "<body>\n<div id=\"app\"><noscript><p class=\"noscript\">This report draws its charts "
    "and tables with JavaScript; please allow scripts for this file.</p></noscript></div>\n"
    "<script type=\"application/json\" id=\"marlox-data\">";
constexpr std::string_view kScriptBeforeCode = "</script>\n<script>\n";
constexpr std::string_view kPageEnd = "</script>\n</body>\n</html>\n";

// Collects what is written and sends it on in blocks; the first write error stops further
// output and is kept.
class BlockWriter final : public TextSink {
 public:
  explicit BlockWriter(TextSink& out) : out_(out) {}

  // Always reports success; a failed write surfaces only from finish, which is why write_page
  // discards each write's result.
  std::error_code write(std::string_view piece) override {
    buffer_ += piece;
    // Flushes once the buffer reaches 64 KiB (65536 bytes), so a block can exceed that by the size
    // of the last piece.
    if (buffer_.size() >= kBlockBytes) flush();
    return {};
  }
  std::error_code finish() {
    flush();
    return error_;
  }

 private:
  static constexpr std::size_t kBlockBytes = std::size_t{64} << 10;
  void flush() {
    // After the first error nothing more reaches out_, but the buffer is still cleared so it does
    // not keep growing.
    if (!error_) error_ = out_.write(buffer_);
    buffer_.clear();
  }
  TextSink& out_;
  std::string buffer_;
  std::error_code error_;
};

// The page's data, each piece made safe inside its <script> element on the way.
class ScriptSafe final : public TextSink {
 public:
  explicit ScriptSafe(TextSink& out) : out_(out) {}
  std::error_code write(std::string_view piece) override {
    // Escaping is applied to each piece exactly as the JSON writer hands it over.
    return out_.write(script_safe_json(piece));
  }

 private:
  TextSink& out_;
};

// Writes the page in pieces: the head, the data as it is made, the script.
std::error_code write_page(const HtmlInputs& inputs, TextSink& sink) {
  // All output, the data included, goes through one BlockWriter so a sink error is reported once,
  // by finish.
  BlockWriter out(sink);
  (void)out.write(head(html_title(inputs.judge.workspace)));
  (void)out.write(kBodyBeforeData);
  ScriptSafe data(out);
  // write_html_data returns nothing; a sink error during the data is caught by out.finish below.
  write_html_data(inputs, data);
  (void)out.write(kScriptBeforeCode);
  (void)out.write(kHtmlScript);
  (void)out.write(kPageEnd);
  return out.finish();
}

class HtmlFormat final : public ReportFormat {
 public:
  std::string_view name() const override { return "html"; }
  ReportNeeds needs() const override {
    // Every extra is requested so the page can show increments, source views, hot spots and
    // extraction suggestions.
    return ReportNeeds{.explanations = true, .sources = true, .history = true, .suggestions = true};
  }
  std::error_code write(const RunResults& results, const ReportOptions& options,
                        TextSink& out) const override {
    // all decides whether units under their threshold are listed too; churn and the source reader
    // come from the run.
    return write_page(HtmlInputs{results.findings, results.judge, options.all, results.churn,
                                 results.read_source},
                      out);
  }
};

void append_unicode_escape(std::string& out, char32_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
}

}  // namespace

// Escapes the five characters that can end text or a quoted attribute; every other byte, UTF-8
// sequences included, is copied unchanged.
std::string html_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string script_safe_json(std::string_view json) {
  std::string out;
  // Reserves a sixteenth extra for escapes; the string grows past that when needed.
  out.reserve(json.size() + json.size() / 16);
  for (std::size_t at = 0; at < json.size(); ++at) {
    const char c = json[at];
    if (c == '<' || c == '>' || c == '&') {
      append_unicode_escape(out, static_cast<unsigned char>(c));
    } else if (json.substr(at, 2) == "\xE2\x80" && at + 2 < json.size() &&
               (json[at + 2] == '\xA8' || json[at + 2] == '\xA9')) {
      append_unicode_escape(out, json[at + 2] == '\xA8' ? U'\u2028' : U'\u2029');
      at += 2;
    } else {
      out += c;
    }
  }
  return out;
}

SourceReader disk_sources(const Workspace& workspace, bool workspace_baseline) {
  // The lambda holds workspace by reference, so the Workspace must outlive the returned reader.
  return [&workspace, workspace_baseline](const Located& finding) -> std::optional<std::string> {
    // With a workspace baseline, or a domain index past the known domains, keys resolve from the
    // workspace root; otherwise from the finding's domain root.
    const fs::path& base = workspace_baseline || finding.domain >= workspace.domains.size()
                               ? workspace.root
                               : workspace.domains[finding.domain].root;
    ReadOptions options;
    // Reads are capped at kSourceFileLimit; any read error yields nullopt, and that file gets no
    // source view.
    options.limit = kSourceFileLimit;
    auto read = read_file(base / fs::path(finding.key.str()), options);
    if (read) return std::move(read).value();
    return std::nullopt;
  };
}

const ReportFormat& html_format() {
  static const HtmlFormat format;
  return format;
}

std::string html_page(const HtmlInputs& inputs) {
  StringSink page;
  (void)write_page(inputs, page);
  return page.take();
}

}  // namespace marlox
