// The two small documents of a loaded trip besides the protocol: the captured
// screen images, one captioned picture each ("<trip>/Протокол/<trip folder>
// снимки экрана.doc"), and the rails' magnetisation averaged around the
// operator's markers ("… магнитное поле.doc"). Both are Word 97, landscape,
// written through the report writer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reports/magnet_averages.h"
#include "reports/report_bitmap.h"
#include "reports/report_data.h"

namespace orb {

// A captured image: its description (comma text) and its picture as it is
// to be printed (with the white background when it asks for one).
struct TCapturedImage {
  std::string Description;
  TReportBitmap Bitmap;
};


// The caption of a captured image: of two items "a; b", of six items
// "a; c; b; \nd; e; f" (each item but the first with a lower-case first
// letter); any other count gives an empty caption.
std::string SnapshotCaption(const std::string& Description);

std::unique_ptr<TReportData> BuildSnapshotsReport(const std::vector<TCapturedImage>& Images);
// One row per average: the number and text of its marker (MarkerText(i):
// the text of operator marker i; its error passes on), then the eight means.
std::unique_ptr<TReportData> BuildMagnetReport(const std::vector<TAVGDMP>& Averages,
                                               const std::function<std::string(int)>& MarkerText);

// "<trip>/Протокол/<last folder name> <what>.doc", or "<install
// root>/DataFiles/Протокол/<what>.doc" without a trip; the first free variant.
std::string TripDocumentFileName(const std::string& TripFolder, const std::string& What);

// Builds and writes a document; the stored file's name.
std::string WriteSnapshotsDocument(const TReportOutput& Output, const std::vector<TCapturedImage>& Images,
                                   const std::string& TripFolder, const TProgressOperationProc& Step);
std::string WriteMagnetDocument(const TReportOutput& Output, const std::vector<TAVGDMP>& Averages,
                                const std::function<std::string(int)>& MarkerText, const std::string& TripFolder,
                                const TProgressOperationProc& Step);

}  // namespace orb
