#pragma once
// The scene's own bookkeeping, for the engine's sources and its tests (the game sees
// platform/scene.h): the hook lists the frame walks, start and destruction queues, spawn reuse
// and the lookup index upkeep.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/scene.h"

namespace platform {

struct SceneInternals {
    // Behaviours in enumeration order.
    static const std::vector<Behaviour*>& behaviours(const Scene& s) { return s.behaviours_; }
    // The behaviours whose class overrides the frame, physics-step or late-frame hook, in
    // enumeration order (the engine walks these every frame).
    static const std::vector<Behaviour*>& frameHooks(const Scene& s) { return s.frameList_; }
    static const std::vector<Behaviour*>& physicsStepHooks(const Scene& s) { return s.physicsList_; }
    static const std::vector<Behaviour*>& lateFrameHooks(const Scene& s) { return s.lateList_; }

    static void registerBehaviour(Scene& s, Behaviour* b) { s.registerBehaviour(b); }
    static void queueStart(Scene& s, Behaviour* b) { s.queueStart(b); }
    // Runs start hooks of every behaviour that became live since the last call.
    static void runStarts(Scene& s) { s.runStarts(); }
    // Marks delayed destructions that are due at `clock`.
    static void dueDestructions(Scene& s, double clock) { s.dueDestructions(clock); }
    // Frees every entity whose destruction was requested; returns how many.
    static size_t applyDestructions(Scene& s) { return s.applyDestructions(); }
    // Runs onCreate for freshly built entities (after a scene build or a spawn).
    static void runCreates(Scene& s, Entity& root) { s.runCreates(root); }
    static void destroyAll(Scene& s) { s.destroyAll(); }

    // Spawn reuse: a freed spawn of a compiled template keeps its memory for the next spawn of
    // the same template. A root marked with `key` is kept when it is freed whole (no parent);
    // takeRecycled() hands one back (null when none is kept); adopt() puts a reused entity back
    // into the enumeration order and the behaviour lists.
    static void markRecyclable(Scene& s, Entity& root, const void* key) { s.markRecyclable(root, key); }
    static std::unique_ptr<Entity> takeRecycled(Scene& s, const void* key) { return s.takeRecycled(key); }
    static void adopt(Scene& s, std::unique_ptr<Entity> e) { s.adopt(std::move(e)); }
    static size_t recycledCount(const Scene& s) { return s.recycledCount(); }

    // The id of the handle table the scene's entities are numbered in.
    static uint32_t handleTable(const Scene& s) { return s.handleTable_; }
    // Called by entities when they become active, so their behaviours start.
    static void entityActivated(Scene& s, Entity& e) { s.entityActivated(e); }
    // Called by entities of this scene whose name or tag changes to the interned `id`.
    static void reindexName(Scene& s, Entity& e, uint32_t id) { s.reindexName(e, id); }
    static void reindexTag(Scene& s, Entity& e, uint32_t id) { s.reindexTag(e, id); }
};

}  // namespace platform
