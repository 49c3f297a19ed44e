// The journal as a rich-text document: the lines with their colours, the
// Cyrillic letters as \uN escapes (with '?' for readers without Unicode), so
// any word processor opens the copy kept in the trip directory.
#pragma once

#include <string>
#include <vector>

#include "terminal/core/term_journal.h"

namespace orb {

std::string JournalToRtf(const std::vector<TJournalLine>& Lines);
// Writes the document atomically; raises Exception when it cannot.
void SaveJournalRtf(const std::vector<TJournalLine>& Lines, const std::string& FileName);
// FileName when free, else "<name>(1)<ext>", "<name>(2)<ext>" …
std::string MakeUniqueFileName(const std::string& FileName);

}  // namespace orb
