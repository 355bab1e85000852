// The texts a pipeline makes, collected whole, one per entry, for a test to
// read once it has taken the entries. Made before the pipeline, so that it
// outlives it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "run/entry_outputs.h"
#include "run/pipeline.h"

namespace qoril::testing {

struct CollectedTexts {
    explicit CollectedTexts(std::size_t count) : outputs(count) {}
    sources::EntryOutputMaker Maker() {
        return [this](int index) -> sources::EntryOutput* {
            auto& slot = outputs[static_cast<std::size_t>(index)];
            slot = std::make_unique<sources::CollectedOutput>();
            return slot.get();
        };
    }
    std::string Text(int index) const {
        const auto& slot = outputs[static_cast<std::size_t>(index)];
        return slot ? slot->text : std::string();
    }
    std::vector<std::unique_ptr<sources::CollectedOutput>> outputs;
};

}  // namespace qoril::testing
