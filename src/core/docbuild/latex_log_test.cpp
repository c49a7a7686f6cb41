/*
 * Feeds short, made-up latex logs to ParseLatexLog and checks the LatexLog it returns, partly
 * through the text FormatError makes of its errors. Each test builds its log as one string, so the
 * order of the lines in it matters: a figure line sets the graphic that later errors and warnings
 * belong to, a page line ends it, and detail lines fill in an entry begun earlier. Tables of cases
 * cover path forms, fatal ends and the tracking of open files. The tests share no state and touch
 * no files.
 */
#include "docbuild/latex_log.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

// The log mixes marker lines with ordinary output. The package lines at the top carry colons and
// numbers, one even a time of day, yet must not be taken for errors, which the count of three
// further down proves.
TEST(LatexLogTest, PagesFiguresAndErrorsInOrder) {
  const LatexLog log = ParseLatexLog(
      "This is pdfTeX, Version 3.141592653\n"
      "(epstopdf)                    date: 2026-12-20 07:26:44\n"
      "Package hyperref Info: Option `draft' set `true' on input line 3.\n"
      "kolvane:key:0123456789ABCDEF0123456789ABCDEF\n"
      "kolvane:figure:figs//b1.eps\n"
      "kolvane:page:1:5:eps\n"
      "kolvane:page-current:./main.tex\n"
      "kolvane:page-written:b1\n"
      "kolvane:page-resolved:figs//b1.eps\n"
      "kolvane:key:unknown\r\n"
      "kolvane:skip:kolvaneskip:photo.png\n"
      "kolvane:key:FEDCBA9876543210FEDCBA9876543210\n"
      "kolvane:figure:chapters/my figs/b:2.eps\n"
      "./chapters/one two.tex:8: Undefined control sequence.\n"
      "l.8 \\includegraphics[width=0.5\\linewidth]{b2}\n"
      "kolvane:page:2:8:ps\n"
      "kolvane:page-current:chapters/one two.tex\n"
      "kolvane:page-written:my figs/b:2\n"
      "kolvane:page-resolved:chapters/my figs/b:2.eps\n"
      "./main.tex:10: LaTeX Error: File `nonexist' not found.\n"
      "! Undefined control sequence.\r\n");
  ASSERT_EQ(2u, log.pages.size());
  EXPECT_EQ(1, log.pages[0].page);
  EXPECT_EQ(5, log.pages[0].line);
  EXPECT_EQ("eps", log.pages[0].type);
  EXPECT_EQ("main.tex", log.pages[0].currentFile);
  EXPECT_EQ("b1", log.pages[0].written);
  // The doubled slash stays as logged, while the "./" before main.tex is dropped. Paths are not
  // normalised at this stage.
  EXPECT_EQ("figs//b1.eps", log.pages[0].resolved);
  EXPECT_EQ("chapters/one two.tex", log.pages[1].currentFile);
  EXPECT_EQ("my figs/b:2", log.pages[1].written);
  EXPECT_EQ("chapters/my figs/b:2.eps", log.pages[1].resolved);
  EXPECT_EQ("ps", log.pages[1].type);
  // The inner "kolvaneskip:" prefix goes too, so only the name of the graphic is left.
  EXPECT_EQ(std::vector<std::string>{"photo.png"}, log.skipped);
  // The "unknown" line ends in "\r\n", so this also checks that the carriage return does not end
  // up in the key. A use without a key keeps its place in the order.
  EXPECT_EQ((std::vector<std::string>{"0123456789ABCDEF0123456789ABCDEF", "unknown",
                                      "FEDCBA9876543210FEDCBA9876543210"}),
            log.keys);

  ASSERT_EQ(3u, log.errors.size());
  // This error stands between the figure line for b:2.eps and the line for page 2, so it gets that
  // graphic, and the "l.8" line after it becomes its context. The colon in the graphic's name must
  // not cut it short.
  EXPECT_EQ(
      "chapters/one two.tex:8: Undefined control sequence. (figure chapters/my figs/b:2.eps)\n"
      "l.8 \\includegraphics[width=0.5\\linewidth]{b2}",
      FormatError(log.errors[0]));
  // The page 2 line came before this error and ended the graphic, so no figure is appended.
  EXPECT_EQ("main.tex:10: LaTeX Error: File `nonexist' not found.", FormatError(log.errors[1]));
  // An error in the "! " form names no file, so the message stands alone, without its carriage
  // return.
  EXPECT_EQ("Undefined control sequence.", FormatError(log.errors[2]));
  EXPECT_FALSE(log.stoppedEarly);
}

// A drive letter brings a colon of its own, so the split cannot be made at the first one. "C:12:"
// has no path after the drive and "me: 12:" has a space before the number; neither counts as an
// error line.
TEST(LatexLogTest, ErrorLinesOfWindowsTexSystems) {
  struct Case {
    const char* line;
    const char* file;  // empty: no error line
    int number;
  } cases[] = {
      {"C:\\Users\\J\xc3\xbcrgen\\thesis\\main.tex:12: Undefined control sequence.",
       "C:\\Users\\J\xc3\xbcrgen\\thesis\\main.tex", 12},
      {"C:/Users/me/my thesis/chapters/one.tex:7: Undefined control sequence.",
       "C:/Users/me/my thesis/chapters/one.tex", 7},
      {"c:/texlive/2024/texmf-dist/tex/latex/base/size10.clo:3: Undefined control sequence.",
       "c:/texlive/2024/texmf-dist/tex/latex/base/size10.clo", 3},
      {".\\chapters\\one.tex:8: Undefined control sequence.", "chapters\\one.tex", 8},
      {"..\\shared\\macros.tex:2: Undefined control sequence.", "..\\shared\\macros.tex", 2},
      {"\\\\server\\share\\doc\\main.tex:4: Undefined control sequence.",
       "\\\\server\\share\\doc\\main.tex", 4},
      {"C:12: Undefined control sequence.", "", 0},
      {"C:\\Users\\me: 12: Undefined control sequence.", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const LatexLog log = ParseLatexLog(std::string(c.line) + "\r\n");
    if (*c.file == '\0') {
      EXPECT_TRUE(log.errors.empty());
      continue;
    }
    // Stops the test here if the count is wrong, as errors[0] below needs an element.
    ASSERT_EQ(1u, log.errors.size());
    EXPECT_EQ(c.file, log.errors[0].file);
    EXPECT_EQ(c.number, log.errors[0].line);
    EXPECT_EQ("Undefined control sequence.", log.errors[0].message);
  }
}

TEST(LatexLogTest, UndefinedNamesWithTheGraphicBeingTypeset) {
  const LatexLog log = ParseLatexLog(
      "LaTeX Warning: Reference `sec:intro' on page 1 undefined on input line 4.\n"
      "kolvane:figure:figs/a.eps\n"
      "LaTeX Warning: Reference `eq:a'b' on page 1 undefined on input line 12.\n"
      "LaTeX Warning: Citation `knuth84' on page 1 undefined on input line 12.\n"
      "LaTeX Warning: Label `x' multiply defined.\n"
      "kolvane:page:1:12:eps\n"
      "LaTeX Warning: Reference `later' on page 2 undefined on input line 20.\n");
  struct Expected {
    const char* kind;
    const char* name;
    int line;
    const char* figure;
  } expected[] = {{"Reference", "sec:intro", 4, ""},
                  {"Reference", "eq:a'b", 12, "figs/a.eps"},
                  {"Citation", "knuth84", 12, "figs/a.eps"},
                  {"Reference", "later", 20, ""}};
  // The loop indexes `expected` by the parser's count, so the sizes must agree first.
  ASSERT_EQ(std::size(expected), log.undefined.size());
  for (size_t i = 0; i < log.undefined.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].kind, log.undefined[i].kind);
    EXPECT_EQ(expected[i].name, log.undefined[i].name);
    EXPECT_EQ(expected[i].line, log.undefined[i].line);
    EXPECT_EQ(expected[i].figure, log.undefined[i].figure);
  }
}

// As latex 2023 logs them: TeX's context under the error, and a file that was not found placed
// where the nonstop run stopped on it.
TEST(LatexLogTest, TexsContextAndThePlaceOfAFileNotFound) {
  const LatexLog log = ParseLatexLog(
      "runsystem(echo hi > gen.tex)...disabled.\n"
      "runsystem(touch (x))...disabled (restricted).\n"
      "\n"
      "./nopsfrag.tex:6: Undefined control sequence.\n"
      "l.6   \\psfrag  \n"
      "             {TAGH}{safeword}\n"
      "The control sequence at the end of the top line\n"
      "\n"
      "l.7 a line of the document that happens to look like context\n"
      "! LaTeX Error: File `gen.tex' not found.\n"
      "\n"
      "Type X to quit or <RETURN> to proceed,\n"
      "\n"
      "! Emergency stop.\n"
      "<read *> \n"
      "\n"
      "./shell.tex:6: Emergency stop.\n"
      "<read *> \n"
      "         \n"
      "l.6 \\input{gen}\n"
      "               ^^M\n");
  // Four lines here look like errors, but the two emergency stops add none of their own.
  ASSERT_EQ(2u, log.errors.size());
  // Only the first "l." line after an error is its context: "l.7" is left out, as are the spaces
  // that end the "l.6" line.
  EXPECT_EQ("nopsfrag.tex:6: Undefined control sequence.\nl.6   \\psfrag",
            FormatError(log.errors[0]));
  EXPECT_EQ("shell.tex:6: LaTeX Error: File `gen.tex' not found.\nl.6 \\input{gen}",
            FormatError(log.errors[1]));
  EXPECT_TRUE(log.stoppedEarly);
  // Parentheses inside a command are kept, and both endings, "disabled." and "disabled
  // (restricted).", count as refused.
  EXPECT_EQ((std::vector<std::string>{"echo hi > gen.tex", "touch (x)"}), log.refusedCommands);
}

TEST(LatexLogTest, FatalEndsAreNoticed) {
  const char* cases[] = {
      "./main.tex:3: Emergency stop.\n",
      "! Emergency stop.\n<*> \\input{x}\n",
      "./main.tex:9: TeX capacity exceeded, sorry [main memory size=5000000].\n",
      "*** (job aborted, no legal \\end found)\n",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    const LatexLog log = ParseLatexLog(text);
    EXPECT_TRUE(log.stoppedEarly);
    // An emergency stop sets the flag but is not listed as an error. Where a log yields no errors
    // the loop has nothing to check.
    for (const LogError& error : log.errors) EXPECT_NE("Emergency stop.", error.message);
  }
}

TEST(LatexLogTest, GraphicsLatexFoundNoFileOf) {
  const LatexLog log = ParseLatexLog(
      "kolvane:missing:9:figs/nothere\n"
      "kolvane:missing-current:./chap/one.tex\n"
      "kolvane:missing:12:odd: name.eps\n"
      "kolvane:missing:x:unnumbered\n"
      "kolvane:missing-current:main.tex\n");
  // The entry with "x" for a line number is dropped, leaving two of three. The name "odd:
  // name.eps" shows that only the colon after the number separates.
  ASSERT_EQ(2u, log.missing.size());
  EXPECT_EQ("figs/nothere", log.missing[0].written);
  EXPECT_EQ("chap/one.tex", log.missing[0].currentFile);
  EXPECT_EQ(9, log.missing[0].line);
  EXPECT_EQ("odd: name.eps", log.missing[1].written);
  EXPECT_EQ("main.tex", log.missing[1].currentFile);
}

// In the first case the parentheses of "(see the transcript file)" and "(3.0pt too wide)" open no
// file, nor do those in the runaway text or the "l.3" context. The lone ")" therefore closes
// chap/one.tex, which becomes the error's file, and main.tex is still open at the end. Surplus
// closing parentheses must do no harm.
TEST(LatexLogTest, TheFilesOpenAndARunawayArgumentsPlace) {
  struct Case {
    const char* name;
    std::string log;
    std::string file;     // of the last error
    int line;             // of the last error
    std::string runaway;  // of the last error
    std::string reading;
  } cases[] = {
      {"a file ended inside an argument: the file closed just before",
       "(./main.tex (/usr/share/texmf/article.cls (/usr/share/texmf/size10.clo))\n"
       "(./chap/one.tex [1] (see the transcript file) Overfull \\hbox (3.0pt too wide)\n"
       "Runaway argument?\n"
       "{\\textbf {x} (./not.tex \\includegraphics {b}\n"
       ")\n"
       "Runaway argument?\n"
       "{\\textbf {betaword} \\includegraphics {b} \\end {document} \n"
       "! File ended while scanning use of \\@@@psfrag.\n"
       "<inserted text> \n"
       "                \\par \n"
       "l.3 (./source-text.tex\n"
       "\n",
       "chap/one.tex", 0, "{\\textbf {betaword} \\includegraphics {b} \\end {document} ",
       "main.tex"},
      {"a paragraph ended inside one: TeX gives the place",
       "(./main.tex\nRunaway argument?\n{beta \n"
       "./main.tex:11: Paragraph ended before \\@@@psfrag was complete.\n"
       "<to be read again> \n                   \\par \nl.11 \n     \n",
       "main.tex", 11, "{beta ", "main.tex"},
      {"quoted names, and an error with no runaway",
       "(\"./my chapter.tex\" (./x.tex)\n! Undefined control sequence.\n", "", 0, "",
       "my chapter.tex"},
      {"more closed than opened", ")) (./a.tex ) )\n", "", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LatexLog log = ParseLatexLog(c.log);
    EXPECT_EQ(c.reading, log.reading);
    // Cases with neither a file nor a runaway check `reading` alone; the last one logs no error at
    // all, so back() would have no element.
    if (c.file.empty() && c.runaway.empty()) continue;
    ASSERT_FALSE(log.errors.empty());
    EXPECT_EQ(c.file, log.errors.back().file);
    EXPECT_EQ(c.line, log.errors.back().line);
    EXPECT_EQ(c.runaway, log.errors.back().runaway);
  }
  // A psfrag label that ran away spoils the graphic it was for, the next one.
  const LatexLog label = ParseLatexLog(
      "Runaway argument?\n{beta \n./main.tex:11: Paragraph ended before \\@@@psfrag was "
      "complete.\n\nkolvane:figure:b.eps\nkolvane:page:2:13:eps\nkolvane:figure:c.eps\n");
  ASSERT_EQ(1u, label.errors.size());
  // The error was logged before any figure line, so it takes the next graphic, b.eps, and the
  // later c.eps must not replace it.
  EXPECT_EQ("b.eps", label.errors[0].figure);
  // The values are given in the order LogError declares its members, so reordering those would
  // change what this sets.
  LogError placeless{"main.tex", 0, "File ended while scanning use of \\x.", "", "", ""};
  EXPECT_EQ("main.tex: File ended while scanning use of \\x.", FormatError(placeless));
}

}  // namespace
}  // namespace kolvane
