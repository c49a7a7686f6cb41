/*
 * Builds LaTeX inputs for the tests and cuts failing ones down. On the random side, RandomDocument
 * and its helpers draw tokens from the tables through one Chooser passed by reference and glue
 * them into a single text. SplitLines cuts that text only once it is finished, so a token can
 * begin, end or break a line anywhere. TrickyDocuments is a fixed list and draws nothing. Shrink
 * knows no LaTeX and works with whatever predicate it gets, and Printable turns its result into
 * C++ source. An added or moved draw shifts the draws after it.
 */
#include "documents.h"

#include <cstdio>

namespace kolvane::differential {

// A text with n line breaks gives n + 1 lines, because the rest after the last break is pushed
// even when it is empty: "a\n" becomes {"a", ""}. The empty text has to return early, or it would
// give one empty line instead of none. A carriage return stays in its line.
Lines SplitLines(const std::string& text) {
  Lines lines;
  if (text.empty()) return lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  lines.push_back(line);
  return lines;
}

std::string Printable(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // The cast is needed because char may be signed: byte 0xc3 would then be negative and print
    // with more than two hex digits.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7f) {
      char hex[8];
      // A C++ hex escape swallows every hex digit after it, so the literal is closed and reopened
      // behind each one: byte 0 before "b" comes out as \x00""b, not as \x00b, which would be a
      // single character. The piece is 6 characters plus the ending zero, which fits the 8 bytes.
      std::snprintf(hex, sizeof hex, "\\x%02x\"\"", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void PrintTo(const Document& document, std::ostream* out) { *out << document.label; }

std::string Printable(const Lines& lines) {
  std::string out = "{";
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? ", " : "") + Printable(lines[i]);
  return out + "}";
}

namespace {

// Draws once for every character, letter or not, and raises a small letter with a chance of one in
// three. The result can equal `text`.
std::string OddCase(Chooser& chooser, const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (chooser.OneIn(3)) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

/// `text` with a line break put in at a random place inside it.
std::string Broken(Chooser& chooser, const std::string& text) {
  // Neither half is ever empty: for the 7 characters of "\psfrag" the break falls after character
  // 1 to 6. `text` needs at least two characters, since with one the call would be Below(0), a
  // remainder by zero.
  const size_t at = 1 + chooser.Below(text.size() - 1);
  return text.substr(0, at) + "\n" + text.substr(at);
}

/// Some form of `command`: usually whole, sometimes in odd case or broken across two lines.
std::string CommandWord(Chooser& chooser, const std::string& command) {
  // Values 2 to 7 take the default, so six words in eight stay whole.
  switch (chooser.Below(8)) {
    case 0:
      return OddCase(chooser, command);
    case 1:
      return Broken(chooser, command);
    default:
      return command;
  }
}

// Pick gives every entry the same chance, so an entry listed twice comes up twice as often. Many
// entries matter through their neighbours: a lone "%" comments out whatever is glued on up to the
// next line break, and a lone "\" in front of it turns it into an escaped percent.
const std::vector<std::string> kFiller = {
    "text ",
    " ",
    "See ",
    "\n",
    "\n",
    "\n\n",
    "% a comment\n",
    "%\\includegraphics{old}\n",
    "\\%",
    "\\\\%",
    "\\\\",
    "text\\\n",
    "{",
    "}",
    "\\begin{figure}\n",
    "\\end{figure}\n",
    "\\caption{One}",
    "\\centering\n",
    "\\psfra",
    "\\include",
    "$x$",
    "%",
    "\\",
    "[",
    "]",
    "\\label{fig:a}\n",
    "\\ref{x} ",
    "50\\% ",
};

// Holds figure commands and a commented-out document start, which stand ahead of the real start in
// an ordered document. Entries without a line break, such as "\\", join the next token on the same
// line.
const std::vector<std::string> kPreamble = {
    "\\documentclass{article}\n",
    "\\usepackage{graphicx,psfrag}\n",
    "% \\begin{document} in a comment\n",
    "\\newcommand{\\x}{y}\n",
    "\\includegraphics{pre}\n",
    "\\psfrag{p}{q}\n",
    "\n",
    "\\usepackage{amsmath}",
    " ",
    "\\\\",
    "\\\\\n",
};

// Goes between the command and its group. The trim entries put braces inside the brackets, ahead
// of the group's own brace, and "%c\n" or "[a%b]\n" put a comment there. Three of the 14 entries
// are empty.
const std::vector<std::string> kOptions = {
    "",   "",  "",        "[width=5cm]", "[trim={1 2}]", "[trim={1 2 3 4},clip]", " ",
    "\n", "*", "[a%b]\n", "%c\n",        "\n\n",         "[angle=90]\n",          "\\%",
};

// The "}" is a stray brace after a closed group, but closes the group that Group leaves open in
// its case 0.
const std::vector<std::string> kAfter = {
    "", "", "", "%", "%\\includegraphics{b}", "\\caption{x}", " here.", "\n", "}", "\n\n", "%\n",
};

// Serves for both arguments of \psfrag. The label "%" comments out its own closing brace and the
// rest of that line.
const std::vector<std::string> kLabels = {"x", "F", "t", "$x$", "{a}", "", "%", "\\alpha"};

}  // namespace

// Some names change the document around them as well: "100%" starts a comment inside the group, so
// its closing brace no longer counts for LaTeX, while "100\%" does not. "fig1" is listed twice,
// which makes repeated names in one document more likely.
std::string RandomFigureName(Chooser& chooser) {
  static const std::vector<std::string> kNames = {
      "fig1",
      "fig1",
      "fig2",
      "plots/fig1",
      "sub\\fig2",
      "my fig",
      "$(touch pwned)",
      "`touch pwned`",
      "a\"b",
      "100%",
      "fig1.eps",
      "C:/abs/x",
      "/abs",
      "dir/",
      "",
      "x$y",
      "Fig",
      "a b/c d",
      "%PATH%",
      "$HOME",
      "\\root",
      "deep/er\\mixed/name",
      "100\\%",
      "q\"\"",
  };
  return chooser.Pick(kNames);
}

namespace {

std::string Group(Chooser& chooser) {
  const std::string name = RandomFigureName(chooser);
  // Ten of the 16 values give an odd group and the other six a plain one. Cases 0 and 7 reach
  // beyond the figure: an unclosed or absent group leaves a reader to go on into the text that
  // follows. The name is drawn before the switch, even for the cases that do not use it.
  switch (chooser.Below(16)) {
    case 0:
      return "{" + name;
    case 1:
      return "{fi\ng1}";
    case 2:
      return "{a{b}c}";
    case 3:
      return "{a\\}b}";
    case 4:
      return "{%\nfig}";
    case 5:
      return "{}";
    case 6:
      return "{na\n\nme}";
    case 7:
      return "";
    case 8:
      return "{" + name + "\n}";
    case 9:
      return "{\\\n}";
    default:
      return "{" + name + "}";
  }
}

std::string Figure(Chooser& chooser) {
  // Three entries in five are the right command; the others differ in capitals or lack the last
  // letter.
  static const std::vector<std::string> kCommands = {
      "\\includegraphics", "\\includegraphics", "\\includegraphics",
      "\\IncludeGraphics", "\\includegraphic",
  };
  std::string figure;
  if (chooser.OneIn(2)) {
    // From 0 to 3 psfrag or psfragscanon lines come before the figure, so even this branch can
    // give a bare one. Filler may land between them, a comment or another brace included.
    const size_t labels = chooser.Below(4);
    for (size_t i = 0; i < labels; ++i) {
      if (chooser.OneIn(5)) {
        figure += CommandWord(chooser, "\\psfragscanon") + "\n";
      } else {
        figure += CommandWord(chooser, "\\psfrag") + "{" + chooser.Pick(kLabels) + "}{" +
                  chooser.Pick(kLabels) + "}" + (chooser.OneIn(3) ? "" : "\n");
      }
      if (chooser.OneIn(4)) figure += chooser.Pick(kFiller);
    }
  }
  figure += CommandWord(chooser, chooser.Pick(kCommands));
  figure += chooser.Pick(kOptions);
  figure += Group(chooser);
  figure += chooser.Pick(kAfter);
  return figure;
}

std::string Begin(Chooser& chooser) {
  const std::string begin = "\\begin{document}";
  // The cases differ in whether a start counts. "\%" is an escaped percent, so the start after it
  // is live; in "\\%" the backslashes pair up and the percent hides it. Case 2 has a hidden start
  // followed by a live one, and case 7 has none. Four values in twelve give the plain form.
  switch (chooser.Below(12)) {
    case 0:
      return Broken(chooser, begin);
    case 1:
      return OddCase(chooser, begin);
    case 2:
      return "%" + begin + "\n" + begin;
    case 3:
      return "\\%" + begin;
    case 4:
      return "\\\\%" + begin + "\n";
    case 5:
      return "x " + begin;
    case 6:
      return "%" + begin;
    case 7:
      return "";
    default:
      return begin + "\n";
  }
}

std::string Body(Chooser& chooser, size_t tokens) {
  std::string body;
  for (size_t i = 0; i < tokens; ++i) {
    // Four values in ten give one figure and one gives two in a row. An early \end{document} does
    // not stop the loop, so figures can follow it.
    switch (chooser.Below(10)) {
      case 0:
      case 1:
      case 2:
      case 3:
        body += Figure(chooser);
        break;
      case 4:
        body += CommandWord(chooser, "\\end{document}") + "\n";
        break;
      case 5:
        body += Figure(chooser) + Figure(chooser);
        break;
      default:
        body += chooser.Pick(kFiller);
        break;
    }
  }
  return body;
}

}  // namespace

Lines RandomDocument(Chooser& chooser) {
  std::string text;
  if (chooser.OneIn(5)) {
    // A soup: the same tokens without any order.
    const size_t tokens = chooser.Below(14);
    for (size_t i = 0; i < tokens; ++i) {
      // Half the tokens are filler. A start may turn up late, several times or not at all, and
      // with 0 tokens the document has no lines.
      switch (chooser.Below(6)) {
        case 0:
          text += Begin(chooser);
          break;
        case 1:
          text += Figure(chooser);
          break;
        case 2:
          text += chooser.Pick(kPreamble);
          break;
        default:
          text += chooser.Pick(kFiller);
          break;
      }
    }
  } else {
    const size_t preamble = chooser.Below(5);
    for (size_t i = 0; i < preamble; ++i) text += chooser.Pick(kPreamble);
    text += Begin(chooser);
    text += Body(chooser, chooser.Below(9));
    if (chooser.OneIn(2)) text += "\\end{document}";
    if (chooser.OneIn(4)) text += "\n";
  }
  return SplitLines(text);
}

const std::vector<Document>& TrickyDocuments() {
  // Built once, on the first call, so the returned reference stays valid. The labels also become
  // test names, stripped to letters and digits with each word capitalised ("UTF-8 name" gives
  // UTF8Name). GoogleTest wants these unique, so two labels must not differ in punctuation alone.
  static const std::vector<Document> kDocuments = [] {
    const std::string b = "\\begin{document}";
    // Two entries depend on how their literals are written. The name with byte 0 passes its
    // length, 21, because the string would otherwise end at that byte. The UTF-8 name is split
    // before its "e", which would otherwise be read as part of the hex escape.
    std::vector<Document> docs = {
        {"no lines", {}},
        {"one empty line", {""}},
        {"two empty lines", {"", ""}},
        {"one character", {"x"}},
        {"only the document start", {b}},
        {"figure right after the document start", {b + "\\includegraphics{a}"}},
        {"document start broken inside the word",
         {"\\begin{docu", "ment}", "\\includegraphics{a}"}},
        {"document start after a comment, then in capitals",
         {"%" + b, "\\BEGIN{Document}", "\\includegraphics{a}"}},
        {"document start after an escaped percent", {"\\%" + b + "\\includegraphics{a}"}},
        {"document start after a doubled backslash and percent",
         {"\\\\%" + b, "\\includegraphics{a}"}},
        {"last line a comment hiding the document start", {"\\documentclass{article}", "%" + b}},
        {"figure but no document start", {"\\includegraphics{a}"}},
        {"two figures on a line", {b, "\\includegraphics{a}\\includegraphics{b}"}},
        {"percent right after a closing brace", {b, "\\includegraphics{a}%\\includegraphics{b}"}},
        {"commented-out figure", {b, "%\\includegraphics{old}", "\\includegraphics{new}"}},
        {"psfrag block takes in a comment line",
         {b, "\\psfrag{x}{y}", "%\\includegraphics{old}", "\\includegraphics{new}"}},
        {"psfragscanon starts a block", {b, "\\psfragscanon", "\\includegraphics{a}"}},
        {"psfrag without any figure", {b, "\\psfrag{x}{y}", "\\includegraphics"}},
        {"psfrag at the end of the text", {b, "\\includegraphics{a}", "\\psfrag{x}{y}"}},
        {"bare figure, then psfrag block",
         {b, "\\includegraphics{a}", "\\psfrag{x}{y}", "\\includegraphics[width=1cm]{b}"}},
        {"group never closed", {b, "\\includegraphics{abc"}},
        {"no group at all", {b, "\\includegraphics"}},
        {"no group at all after psfrag", {b, "\\psfrag{a}{b}", "\\includegraphics"}},
        {"psfrag block never closed", {b, "\\psfrag{a}{b}\\includegraphics{c"}},
        {"brace inside the optional argument", {b, "\\includegraphics[trim={1 2 3 4}]{fig}"}},
        {"group split across lines", {b, "\\includegraphics{fi", "g1}"}},
        {"group holding a comment", {b, "\\includegraphics{%", "fig}"}},
        {"empty line inside the group", {b, "\\includegraphics{na", "", "me}"}},
        {"escaped closing brace closes the group", {b, "\\includegraphics{a\\}b}"}},
        {"nested group", {b, "\\includegraphics{a{b}c}"}},
        {"empty group", {b, "\\includegraphics{}"}},
        {"command broken across lines",
         {b, "\\include", "graphics{a}", "\\ps", "frag{x}{y}", "\\includegraphics{b}"}},
        {"names for the shell",
         {b, "\\includegraphics{$(touch pwned)}", "\\includegraphics{`touch pwned`}",
          "\\includegraphics{a\"b}", "\\includegraphics{100\\%}"}},
        {"names with directories",
         {b, "\\includegraphics{sub/fig1}", "\\includegraphics{sub\\fig2}",
          "\\includegraphics{my dir/my fig}", "\\includegraphics{dir/}"}},
        {"figure after the document end", {b, "\\end{document}", "\\includegraphics{after}"}},
        {"line ending in a backslash protects a percent",
         {b, "text\\", "%\\includegraphics{kept}"}},
        {"empty line before a percent", {b, "", "%\\includegraphics{hidden}"}},
        {"same name twice", {b, "\\includegraphics{a}", "\\includegraphics{a}"}},
        {"three figures on one line",
         {b + "\\psfrag{a}{b}\\includegraphics{x}\\includegraphics{y}\\IncludeGraphics{z}"}},
        {"byte 0 inside a name", {b, std::string("\\includegraphics{a\0b}", 21)}},
        {"last line a lone percent", {b, "\\includegraphics{a}", "%"}},
        {"backslash as the last character", {b + "\\"}},
        {"psfrag as the last word", {b, "\\psfrag"}},
        {"comment inside the optional argument", {b, "\\includegraphics[a%b]", "{c}"}},
        {"comment before the group", {b, "\\includegraphics%{no}", "{yes}"}},
        {"escaped percent before the group", {b, "\\includegraphics\\%{a}"}},
        {"stray closing brace before the group", {b, "\\includegraphics}{a}"}},
        {"percent inside the group", {b, "\\includegraphics{a%b}", "c}"}},
        {"empty last line", {b, "\\includegraphics{a}", ""}},
        {"UTF-8 name",
         {b,
          "\\includegraphics{gr\xc3\xb6\xc3\x9f"
          "e}"}},
        {"harvest example",
         {"\\documentclass{article}", "\\usepackage{graphicx,psfrag}", b, "\\begin{figure}",
          "\\psfrag{F}{Force}", "\\psfrag{t}{time}", "\\includegraphics{plots/fig1}\\caption{One}",
          "\\end{figure}", "See \\includegraphics[width=5cm]{fig2} here.", "\\end{document}"}},
    };
    // Twelve figures take the page numbers past 9, into two digits.
    Lines twelve = {b};
    for (int i = 1; i <= 12; ++i) twelve.push_back("\\includegraphics{f" + std::to_string(i) + "}");
    docs.push_back({"twelve figures", twelve});
    return docs;
  }();
  return kDocuments;
}

// Every accepted cut still fails and makes the document smaller, so the loop ends. It stops after
// a full round without a cut: with a predicate that answers the same each time, no single line or
// character can then be removed without losing the failure.
Lines Shrink(Lines lines, const std::function<bool(const Lines&)>& fails) {
  bool progress = true;
  while (progress) {
    progress = false;
    // The index moves only when a cut is refused, because after an accepted one the next line has
    // slid into place i. If only "c" matters in {"a", "b", "c"}, two cuts at 0 leave {"c"}, the
    // third is refused and the loop ends.
    for (size_t i = 0; i < lines.size();) {
      Lines fewer = lines;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
      if (fails(fewer)) {
        lines = fewer;
        progress = true;
      } else {
        ++i;
      }
    }
    // This pass can empty a line but not remove it; the next round's line pass can, which is one
    // reason to repeat both.
    for (size_t i = 0; i < lines.size(); ++i) {
      for (size_t j = 0; j < lines[i].size();) {
        Lines fewer = lines;
        fewer[i].erase(j, 1);
        if (fails(fewer)) {
          lines = fewer;
          progress = true;
        } else {
          ++j;
        }
      }
    }
  }
  return lines;
}

}  // namespace kolvane::differential
