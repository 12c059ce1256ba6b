// SPDX-License-Identifier: GPL-3.0-or-later
// The time and the peak memory of making a test from small documents
// whose XML is shaped to cost the reader, side by side with a plain
// document of 10,000 questions in one run: each shape is read by
// ReadSourceFile, as make reads it, in a child process of its own, so that
// its peak resident memory is its own; one that takes more than two
// minutes is stopped and said to. Usage: document_shapes [FOLDER]
// (default /tmp); the documents are written there and left for whoever
// wants to try them on other readers.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/source_file.h"
#include "tests/documents/document_fixtures.h"

namespace {

namespace fs = std::filesystem;
using quiz::testing::StreamedZip;

// Opens the document and its body, and declares the "w" prefix that all the shapes use; kTail
// closes both, so each shape supplies only what lies between.
const std::string kHead = "<w:document xmlns:w=\"" + quiz::testing::kWordTransitional + "\"><w:body>";
const std::string kTail = "</w:body></w:document>";
const std::string kPart = "word/document.xml";

struct Shape {
  const char* name;
  std::string bytes;
};

// Every attribute gets a name of its own, a0, a1 and so on, because XML forbids one name twice in
// an element and a reader could stop at the repeat.
std::string Attributes(int count) {
  std::string element = "<w:p";
  for (int i = 0; i < count; ++i) element += " w:a" + std::to_string(i) + "=\"1\"";
  return element + "><w:r><w:t>1. Вопрос</w:t></w:r></w:p>";
}

std::string Repeated(const std::string& piece, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += piece;
  return repeated;
}

// Five paragraphs to a question, with "б" marked by a plus, so 10,000 questions make 50,000
// paragraphs that read without a problem.
std::string Questions(int count) {
  std::string body;
  for (int n = 1; n <= count; ++n) {
    body += "<w:p><w:r><w:t>" + std::to_string(n) + ". Какая река самая длинная в Европе?</w:t></w:r></w:p>";
    body += "<w:p><w:r><w:t>а) Дунай</w:t></w:r></w:p><w:p><w:r><w:t>+б) Волга</w:t></w:r></w:p>";
    body += "<w:p><w:r><w:t>в) Днепр</w:t></w:r></w:p><w:p><w:r><w:t>г) Рейн</w:t></w:r></w:p>";
  }
  return body;
}

std::vector<Shape> Shapes() {
  // The paragraph is left open on purpose: shapes that fill it put "</w:p>" into their closing
  // part, and the XML would be ill-formed without it.
  const std::string p1 = "<w:p><w:r><w:t>1. Вопрос</w:t></w:r>";
  return {
      {"10,000 questions, plain", StreamedZip(kPart, kHead + Questions(10'000), "", 0, kTail, 0)},
      {"~29M <w:br/> in a paragraph",
       StreamedZip(kPart, kHead + p1 + "<w:r>", "<w:br/>", 29'000'000, "</w:r></w:p>" + kTail, 0)},
      {"28 runs of 8 MB", StreamedZip(kPart, kHead + "<w:p>", "<w:r><w:t>" + std::string(8 << 20, 'x') + "</w:t></w:r>",
                                      28, "</w:p>" + kTail, 0)},
      {"200,000 attributes on a paragraph", StreamedZip(kPart, kHead + Attributes(200'000), "", 0, kTail, 0)},
      {"empty paragraphs", StreamedZip(kPart, kHead, "<w:p/>", 50'000'000, kTail, 0)},
      {"many tabs", StreamedZip(kPart, kHead + p1 + "<w:r>", "<w:tab/>", 40'000'000, "</w:r></w:p>" + kTail, 0)},
      {"many runs", StreamedZip(kPart, kHead + p1, "<w:r><w:t>a</w:t></w:r>", 12'000'000, "</w:p>" + kTail, 0)},
      {"a bomb of paragraphs", StreamedZip(kPart, kHead, "<w:p><w:r><w:t>а</w:t></w:r></w:p>", 9'000'000, kTail, 0)},
      {"empty elements in paragraphs",
       StreamedZip(kPart, kHead, "<w:p>" + Repeated("<w:proofErr/>", 500) + "</w:p>", 60'000, kTail, 0)},
      {"a bomb of long attributes",
       StreamedZip(kPart, kHead, "<w:proofErr w:x=\"" + std::string(1000, 'a') + "\"/>", 300 << 10, kTail, 0)},
      {"a bomb of comments", StreamedZip(kPart, kHead, "<!--" + std::string(1020, 'a') + "-->", 300 << 10, kTail, 0)},
      {"lying sizes (claims 4 KiB)",
       StreamedZip(kPart, kHead + p1 + "<w:r><w:t>", "a", 300ull << 20, "</w:t></w:r></w:p>" + kTail, 4096)},
  };
}

struct Measured {
  double seconds;
  // As Linux reports ru_maxrss, in KiB; some other systems use another unit.
  long peakKiB;
  std::string outcome;
};

// The child reads the file and sends a one-line summary through a pipe; the parent collects it,
// then waits for the child and takes its resource usage. The time runs from before the fork until
// the child has been reaped.
Measured Measure(const fs::path& file) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {0, 0, "no pipe"};
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    // SIGALRM is not handled, so after 120 seconds it ends the child, and the parent recognizes it
    // by the signal's number.
    alarm(120);
    const quiz::authoring::QuestionsRead read = quiz::authoring::ReadSourceFile(file, {});
    std::string said = std::to_string(read.questions.size()) + " questions";
    if (!read.problems.empty()) said += "; " + quiz::authoring::Format(read.problems.front());
    if (write(pipeEnds[1], said.data(), said.size()) < 0) _exit(2);
    // _exit skips the exit handlers and stream buffers inherited from the parent, so none of the
    // parent's output can be written a second time.
    _exit(0);
  }
  // While the parent held a writing end open, the loop below would not see the end of the pipe and
  // would wait forever.
  close(pipeEnds[1]);
  std::string said;
  char buffer[4096];
  // Read to the end before waiting: a child blocked on a full pipe could not exit.
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
  close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child; a total over all children would carry the largest
  // peak into later rows.
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A child ended by a signal gets the reason as its outcome, in place of whatever it had sent.
  if (WIFSIGNALED(status)) said = WTERMSIG(status) == SIGALRM ? "stopped after 120 s" : "killed";
  return {seconds, usage.ru_maxrss, said};
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? argv[1] : "/tmp";
  std::printf("| document | size | time | peak memory | outcome |\n|---|---|---|---|---|\n");
  int n = 0;
  // All the shapes are built before the first is measured, and stay in memory until the loop ends.
  for (const Shape& shape : Shapes()) {
    const fs::path file = folder / ("shape" + std::to_string(++n) + ".docx");
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the child opens it.
    std::ofstream(file, std::ios::binary) << shape.bytes;
    const Measured measured = Measure(file);
    // Sizes are in thousands of bytes, while memory is KiB divided by 1024.
    std::printf("| %s | %.0f KB | %.2f s | %.0f MB | %s |\n", shape.name, shape.bytes.size() / 1000.0, measured.seconds,
                measured.peakKiB / 1024.0, measured.outcome.c_str());
    // Shows each row as soon as it is measured, and leaves the buffer empty before the next fork.
    std::fflush(stdout);
  }
  return 0;
}
