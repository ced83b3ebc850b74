/*
 * Wrappers made here are owned and deleted on clear, assignment and destruction. Copies are deep:
 * each new wrapper shares its original's GL texture and content version, and active entries are
 * remapped to the new wrappers by position.
 */
#include "qzTextureSet.h"

#include <algorithm>
#include <cstddef>

qzTextureSet::qzTextureSet(const qzTextureSet& other) {
    copyFrom(other);
}

qzTextureSet& qzTextureSet::operator=(const qzTextureSet& other) {
    // Copy first: copyFrom deletes this set's wrappers, which `other` may be or may share.
    const qzTextureSet copy(other);
    copyFrom(copy);
    return *this;
}

qzTextureSet::~qzTextureSet() {
    deleteAll();
}

void qzTextureSet::add(const ofTexture& texture) {
    qzHasTexture* wrapper = new qzHasTexture(texture);
    textures.push_back(wrapper);
    // Starting at 0 lets activate find the entry and count it as 1.
    useCounts[wrapper] = 0;
    activate(wrapper);
}

void qzTextureSet::activate(qzHasTexture* wrapper) {
    activeTextures.push_back(wrapper);
    const auto count = useCounts.find(wrapper);
    // An unowned wrapper has no entry: it is listed but never counted.
    if (count != useCounts.end()) ++count->second;
}

void qzTextureSet::clear() {
    deleteAll();
    // The active list may still point at the wrappers deleteAll just freed.
    activeTextures.clear();
}

void qzTextureSet::deleteAll() {
    for (qzHasTexture* wrapper : textures)
        delete wrapper;
    textures.clear();
    // Counts belong to owned wrappers only: a freed address may come back from a later new.
    useCounts.clear();
}

void qzTextureSet::copyFrom(const qzTextureSet& source) {
    deleteAll();
    for (qzHasTexture* original : source.textures) {
        qzHasTexture* wrapper = new qzHasTexture(*original, original->texture);
        textures.push_back(wrapper);
        const auto count = source.useCounts.find(original);
        useCounts[wrapper] = count == source.useCounts.end() ? 0 : count->second;
    }
    activeTextures.clear();
    for (qzHasTexture* entry : source.activeTextures) {
        // Example: if the source owns A and B and its active list is B then X (unowned), the
        // result is this set's copy of B, then X itself.
        const auto owned = std::find(source.textures.begin(), source.textures.end(), entry);
        if (owned == source.textures.end()) {
            activeTextures.push_back(entry);
        } else {
            activeTextures.push_back(textures[static_cast<std::size_t>(owned - source.textures.begin())]);
        }
    }
}
