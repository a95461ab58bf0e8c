// Makes catalogue files from a description: for tools and tests only (the
// program never makes a catalogue). Fields may lie in any order within the
// record and have any kinds; values are stored as WriteField stores them.
#pragma once

#include <vector>

#include "catalog/CatalogueFile.h"

struct CatalogueDescription {
    std::int32_t version = CatalogueFile::kMaxVersion;
    std::vector<CatalogueField> fields;  // offset -1: packed after the previous field
    std::vector<std::vector<FieldValue>> records;
    std::int32_t recordSize = -1;        // -1: just enough for every field
    std::int32_t claimedRecordCount = -1; // -1: the number of records
};

// The whole file, plain ("WEDB") without a password, enciphered ("WCDB") with one.
// Empty when a value does not fit its field's kind.
Bytes BuildCatalogue(CatalogueDescription description, const Text& password);
// Enciphers a plain image in place (from offset 4) and writes its magic and CheckText.
void EncipherCatalogueImage(Bytes& image, const Text& password);
bool WriteCatalogueFile(const Text& path, const Bytes& image);
Bytes ReadWholeFile(const Text& path);
