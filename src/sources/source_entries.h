// The manifest's entries of a run's sources: its head, and each archive's before its walk.
#pragma once

#include "manifest/manifest.h"
#include "manifest/name_book.h"
#include "sources/sources.h"

// The manifest's head for a run over `resolved`: the tool's version, the sources, the set.
[[nodiscard]] Manifest start_manifest(const ResolvedSources& resolved, const CategorySet& only);

// An archive's entry before its walk: its category, source and path, and its folder, named by
// the category and never given twice in a run (two sources may hold the same archive).
[[nodiscard]] ManifestArchive start_archive_entry(const SourceArchive& archive, NameBook& folders);
