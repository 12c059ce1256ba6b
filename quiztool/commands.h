// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tool's commands, each given its parsed options and operands; each
// prints what it found and returns the exit code.

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "authoring/diagnostic.h"
#include "authoring/source_file.h"
#include "authoring/test_export.h"

namespace quiz::tool {

using authoring::ExportFormat;

// `verbose`: also the notes on how the source was read.
int Make(const std::filesystem::path& source, const std::filesystem::path& key, const authoring::SourceOptions& options,
         bool verbose, std::ostream& out, std::ostream& err);
int Check(const std::filesystem::path& key, std::ostream& out, std::ostream& err);
// Copies a checked test into a class's folder for the keeper: key and text
// readable by the lab's group only, the folders given that group.
int Publish(const std::filesystem::path& key, const std::filesystem::path& folder, bool forTraining, std::ostream& out,
            std::ostream& err);
// What check says of who may read a test's two files.
std::string WhoMayRead(const std::filesystem::path& key);
int Export(const std::filesystem::path& key, const std::optional<std::filesystem::path>& target, ExportFormat format,
           std::ostream& out, std::ostream& err);

// The report's options by name without "--" (test, tests, since, until,
// csv, xlsx, html) as the report's request (report/report_request.h).
int Results(const std::map<std::string, std::string>& report, std::span<const std::string> paths, std::ostream& out,
            std::ostream& err);

// Each diagnostic as "FILE:LINE: message", a line each.
void Print(std::span<const authoring::Diagnostic> problems, std::ostream& err);

}  // namespace quiz::tool
