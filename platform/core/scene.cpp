/*
 * Keeps a scene's entities in one owning list and, beside it, raw-pointer lists by name, tag,
 * behaviour class and frame hook, which have to change together when an entity comes or goes. Once
 * entities are built, runCreates fires their attach and creation hooks and queues their
 * behaviours, and runStarts starts those that are live. Destruction has two steps: destroy marks a
 * subtree and queues it, then applyDestructions runs the hooks, clears the lists, and frees the
 * entities or keeps whole spawns for reuse. Lookups go through interned ids and settle ties by
 * each entity's order number.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/log.h"
#include "platform/base/time.h"
#include "platform/core/entity_table_internal.h"
#include "platform/core/template.h"

namespace platform {

// A private handle table is made only when none is lent. handleTable_ reads ownHandles_, so
// ownHandles_ must stay declared before it in the class.
Scene::Scene(std::string name, int buildIndex, SceneServices services)
    : name_(std::move(name)),
      buildIndex_(buildIndex),
      services_(services),
      ownHandles_(services.handles ? nullptr : std::make_unique<EntityTable>()),
      handleTable_(services.handles ? services.handles->id() : ownHandles_->id()) {}

// Teardown runs here, while every member still exists, because onDestroy hooks may still use the
// scene.
Scene::~Scene() { destroyAll(); }

Entity& Scene::create(std::string name, Entity* parent) {
    entities_.push_back(std::make_unique<Entity>(this, std::move(name)));
    Entity& e = *entities_.back();
    index(e);
    if (parent) e.setParent(parent, false);
    return e;
}

// The slot records where the entity sits in its list, so removeFrom needs no search. The outer
// vector grows to the highest id used; ids in between get empty lists.
void Scene::addTo(Index& index, uint32_t id, Entity& e, uint32_t Entity::*slot) {
    if (index.size() <= id) index.resize(size_t(id) + 1);
    e.*slot = uint32_t(index[id].size());
    index[id].push_back(&e);
}

// Constant-time removal: the last entity moves into the freed slot and its own slot is updated.
// Removing A from [A, B, C] leaves [C, B] with C at slot 0. This shuffles the list, so callers
// that need enumeration order compare order_. The entity must be indexed when this is called.
void Scene::removeFrom(Index& index, uint32_t id, Entity& e, uint32_t Entity::*slot) {
    std::vector<Entity*>& list = index[id];
    Entity* last = list.back();
    list[e.*slot] = last;
    last->*slot = e.*slot;
    list.pop_back();
    e.*slot = Entity::kUnindexed;
}

void Scene::index(Entity& e) {
    // Numbers only grow, so an entity adopted for reuse ranks as the newest, matching its place at
    // the end of entities_.
    e.order_ = nextOrder_++;
    addTo(byName_, e.nameId_, e, &Entity::nameSlot_);
    addTo(byTag_, e.tagId_, e, &Entity::tagSlot_);
}

void Scene::unindex(Entity& e) {
    if (e.nameSlot_ != Entity::kUnindexed) removeFrom(byName_, e.nameId_, e, &Entity::nameSlot_);
    if (e.tagSlot_ != Entity::kUnindexed) removeFrom(byTag_, e.tagId_, e, &Entity::tagSlot_);
}

// The removal must come before nameId_ changes, since the old id selects the list that the slot
// refers to.
void Scene::reindexName(Entity& e, uint32_t id) {
    removeFrom(byName_, e.nameId_, e, &Entity::nameSlot_);
    e.nameId_ = id;
    addTo(byName_, id, e, &Entity::nameSlot_);
}

void Scene::reindexTag(Entity& e, uint32_t id) {
    removeFrom(byTag_, e.tagId_, e, &Entity::tagSlot_);
    e.tagId_ = id;
    addTo(byTag_, id, e, &Entity::tagSlot_);
}

Entity* Scene::firstActive(const Index& index, uint32_t id) {
    // The id may belong to a text that no entity of this scene has carried, and then there is no
    // list for it.
    if (id >= index.size()) return nullptr;
    Entity* first = nullptr;
    for (Entity* e : index[id])
        if (e->activeInHierarchy() && (!first || e->order_ < first->order_)) first = e;
    return first;
}

size_t Scene::countActive(const Index& index, uint32_t id) {
    if (id >= index.size()) return 0;
    size_t n = 0;
    for (Entity* e : index[id]) n += e->activeInHierarchy();
    return n;
}

Entity* Scene::spawn(const Template& t, glm::vec3 position, glm::quat rotation) {
    // Both refusals log a warning and return null, so callers have to check the result.
    if (!insideWorld(position)) {
        char at[96];
        std::snprintf(at, sizeof at, "(%g, %g, %g)", double(position.x), double(position.y), double(position.z));
        log::warning("spawning template \"" + t.name() + "\" at " + at + " refused: outside the world");
        return nullptr;
    }
    if (!services_.templates) {
        log::warning("spawning template \"" + t.name() + "\" refused: the scene \"" + name_ + "\" has no content to spawn from");
        return nullptr;
    }
    return services_.templates->spawn(t, *this, position, rotation);
}

// Each list is appended to, so hooks run in registration order. A behaviour without a given hook
// stays out of that hook's list and costs nothing when the list is walked.
void Scene::registerBehaviour(Behaviour* b) {
    behaviours_.push_back(b);
    if (b->has(kHookFrame)) frameList_.push_back(b);
    if (b->has(kHookPhysicsStep)) physicsList_.push_back(b);
    if (b->has(kHookLateFrame)) lateList_.push_back(b);
    const uint32_t id = b->typeId();
    if (byClass_.size() <= id) byClass_.resize(id + 1);
    byClass_[id].push_back(b);
}

const std::vector<Behaviour*>* Scene::classList(uint32_t typeId) const {
    return typeId < byClass_.size() ? &byClass_[typeId] : nullptr;
}

void Scene::queueStart(Behaviour* b) {
    // startQueued keeps a behaviour from being queued twice, however often its entity is activated
    // before the next runStarts.
    if (b->started() || b->startQueued) return;
    b->startQueued = true;
    startQueue_.push_back(b);
}

void Scene::entityActivated(Entity& e) {
    // Behaviours of a freshly activated subtree start before their first frame.
    for (auto* b : e.behaviours()) {
        if (!b->started()) queueStart(b);
    }
}

void Scene::runCreates(Entity& root) {
    // The list is kept between calls (a spawn per shot); a creation hook that spawns gets a
    // fresh one.
    std::vector<Entity*> all = std::move(createScratch_);
    all.clear();
    collect(root, all);
    // The whole subtree is attached before the first creation hook runs, so a hook can rely on its
    // relatives being attached too.
    for (Entity* e : all)
        for (auto& c : e->components()) c->onAttached();
    for (Entity* e : all) {
        // Inactive entities miss their creation hook here; runStarts makes up for it just before
        // their first start.
        if (!e->activeInHierarchy()) continue;
        for (auto* b : e->behaviours()) {
            if (b->removed() || b->createdHookRan) continue;
            b->createdHookRan = true;
            if (b->has(kHookCreate)) b->onCreate();
        }
    }
    for (Entity* e : all)
        for (auto* b : e->behaviours()) queueStart(b);
    // A nested call may have left its own buffer in createScratch_, so the larger of the two is
    // kept.
    if (all.capacity() > createScratch_.capacity()) createScratch_ = std::move(all);
}

void Scene::runStarts() {
    // Starts may spawn or activate more entities; those start in this same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        // The queue is walked by index and the pointer copied out, because a hook can append to it
        // and move its storage.
        Behaviour* b = startQueue_[i];
        if (b->started() || b->removed() || b->entity().destroying()) {
            b->startQueued = false;
            continue;
        }
        if (!b->live()) {
            // Not live yet (inactive or disabled): it starts when it becomes live.
            b->startQueued = false;
            continue;
        }
        if (!b->createdHookRan) {
            b->createdHookRan = true;
            if (b->has(kHookCreate)) b->onCreate();
        }
        // Marked before the hook runs, so that an activation inside onStart does not queue the
        // same behaviour again.
        b->markStarted();
        b->startQueued = false;
        if (b->has(kHookStart)) b->onStart();
    }
    startQueue_.clear();
}

Entity* Scene::find(std::string_view name) const { return firstActive(byName_, knownName(name)); }

// Tries each root in turn and follows the parts after the first slash; the caller has already
// matched the root's name. For "Player1/gun1/dipcik" the rest is "gun1/dipcik", then "dipcik",
// then empty, which ends the walk. At each level the first matching child is taken, and if a later
// part fails the search moves on to the next root.
static Entity* walkPath(const std::vector<Entity*>& roots, std::string_view path, bool activeOnly) {
    const size_t slash = path.find('/');
    for (Entity* e : roots) {
        if (e->parent()) continue;
        if (activeOnly && !e->activeInHierarchy()) continue;
        Entity* cur = e;
        std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        bool ok = true;
        while (!rest.empty()) {
            const size_t s = rest.find('/');
            const std::string_view part = rest.substr(0, s);
            Entity* next = nullptr;
            const uint32_t id = knownName(part);
            for (auto* c : cur->children())
                if (c->nameId() == id && (!activeOnly || c->activeInHierarchy())) { next = c; break; }
            if (!next) { ok = false; break; }
            cur = next;
            rest = s == std::string_view::npos ? std::string_view() : rest.substr(s + 1);
        }
        if (ok) return cur;
    }
    return nullptr;
}

Entity* Scene::walk(std::string_view path, bool activeOnly) const {
    if (path.empty()) return nullptr;
    const uint32_t id = knownName(path.substr(0, path.find('/')));
    if (id >= byName_.size()) return nullptr;
    // The roots of that name in enumeration order: the first whose path resolves wins.
    std::vector<Entity*> roots;
    for (Entity* e : byName_[id])
        if (!e->parent()) roots.push_back(e);
    // The name list is in no fixed order after removals, so the roots are sorted to make the
    // winner predictable.
    std::sort(roots.begin(), roots.end(), [](Entity* a, Entity* b) { return a->order_ < b->order_; });
    return walkPath(roots, path, activeOnly);
}

Entity* Scene::findPath(std::string_view path) const {
    // A plain name finds the entity wherever it sits, like find().
    if (path.find('/') == std::string_view::npos) return find(path);
    return walk(path, true);
}

Entity* Scene::findPathAny(std::string_view path) const {
    // For a plain name a root is preferred; only when no root has it is the earliest entity at any
    // depth returned, active or not.
    if (Entity* e = walk(path, false)) return e;
    if (path.find('/') != std::string_view::npos) return nullptr;
    const uint32_t id = knownName(path);
    if (id >= byName_.size()) return nullptr;
    Entity* first = nullptr;
    for (Entity* e : byName_[id])
        if (!first || e->order_ < first->order_) first = e;
    return first;
}

Entity* Scene::findWithTag(std::string_view tag) const { return firstActive(byTag_, knownName(tag)); }

std::vector<Entity*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<Entity*> out;
    const uint32_t id = knownName(tag);
    if (id >= byTag_.size()) return out;
    for (Entity* e : byTag_[id])
        if (e->activeInHierarchy()) out.push_back(e);
    std::sort(out.begin(), out.end(), [](Entity* a, Entity* b) { return a->order_ < b->order_; });
    return out;
}

size_t Scene::countWithTag(std::string_view tag) const { return countActive(byTag_, knownName(tag)); }

void Scene::collect(Entity& e, std::vector<Entity*>& out) {
    out.push_back(&e);
    for (auto* c : e.children()) collect(*c, out);
}

void Scene::destroy(Entity& e) {
    if (e.destroying_) return;
    std::vector<Entity*>& all = destroyScratch_;  // no game code runs in here
    all.clear();
    collect(e, all);
    for (Entity* x : all) {
        // A child destroyed earlier is already queued, and a second entry would run its hooks
        // twice.
        if (x->destroying_) continue;
        x->destroying_ = true;
        destroyQueue_.push_back(x);
    }
    all.clear();
}

void Scene::destroy(Entity& e, float delay) {
    if (e.destroying_) return;
    // Without a clock the due time counts from zero.
    const double due = (services_.time ? services_.time->clock : 0.0) + double(delay);
    for (auto& d : delayed_) {
        if (d.entity.get() == &e) {
            // At clock 10, a request for 5 seconds is due at 15; a further one for 2 seconds
            // brings it to 12, and a later one for 9 seconds leaves it there.
            d.due = std::min(d.due, due);  // the earliest request wins
            return;
        }
    }
    delayed_.push_back(Delayed{EntityRef(&e), due});
}

void Scene::dueDestructions(double clock) {
    // Removal moves the last entry into slot i, so i advances only past entries that stay;
    // otherwise the moved one would be skipped. The small tolerance absorbs rounding in the summed
    // times.
    for (size_t i = 0; i < delayed_.size();) {
        Entity* e = delayed_[i].entity.get();
        if (!e) {
            delayed_[i] = delayed_.back();
            delayed_.pop_back();
        } else if (delayed_[i].due <= clock + 1e-9) {
            delayed_[i] = delayed_.back();
            delayed_.pop_back();
            destroy(*e);
        } else {
            ++i;
        }
    }
}

void Scene::freeEntity(Entity* e) {
    for (auto& c : e->components()) c->onEntityDestroyed();
}

size_t Scene::applyDestructions() {
    if (destroyQueue_.empty()) return 0;
    // onDestroy hooks first (they may still look at the other dying entities), then free.
    // The queue's storage is kept for the next frame.
    std::vector<Entity*> queue = std::move(applyScratch_);
    queue.clear();
    // The swap leaves destroyQueue_ empty, so requests made by the hooks below collect there as a
    // separate batch.
    queue.swap(destroyQueue_);
    // Hooks may ask for more destructions: each batch gets its hooks, then joins the queue.
    for (size_t done = 0;;) {
        // Only entries from done to end are new in this round, so each entity gets its hooks once.
        // The loop ends when a round adds nothing.
        const size_t end = queue.size();
        for (size_t i = done; i < end; ++i)
            for (auto* b : queue[i]->behaviours())
                if (!b->removed() && b->started() && b->has(kHookDestroy)) b->onDestroy();
        done = end;
        if (destroyQueue_.empty()) break;
        queue.insert(queue.end(), destroyQueue_.begin(), destroyQueue_.end());
        destroyQueue_.clear();
    }
    for (Entity* e : queue) freeEntity(e);
    for (Entity* e : queue) {
        // Only links to surviving parents are cut. Links inside a dying subtree stay, as the reuse
        // check below and CompiledTemplate::reuseSpawn both read them.
        if (e->parent_ && !e->parent_->destroying_) {
            auto& sib = e->parent_->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), e), sib.end());
        }
        for (auto* b : e->behaviours()) b->stopAllSequences();
    }
    for (Entity* e : queue) unindex(*e);
    // This reads the entity through the behaviour, so the lists must be purged before any entity
    // is freed or retired.
    auto dying = [](Behaviour* b) { return b->entity().destroying(); };
    for (auto* list : {&behaviours_, &frameList_, &physicsList_, &lateList_})
        list->erase(std::remove_if(list->begin(), list->end(), dying), list->end());
    for (auto& list : byClass_) list.erase(std::remove_if(list.begin(), list.end(), dying), list.end());
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), dying), startQueue_.end());
    const size_t n = queue.size();
    // Spawns freed whole are kept for reuse, already out of every list and system.
    bool keeping = false;
    if (recycling_)
        for (Entity* e : queue) {
            // Only a marked root without a parent qualifies; a spawn attached under another entity
            // is simply freed.
            if (!e->recycleKey_ || e->parent_) continue;
            recycleScratch_.clear();
            collect(*e, recycleScratch_);
            bool whole = true;
            // One surviving or already claimed descendant rules out the whole tree.
            for (Entity* x : recycleScratch_) whole = whole && x->destroying_ && !x->recycleRoot_;
            if (!whole) continue;
            for (Entity* x : recycleScratch_) x->recycleRoot_ = e;
            keeping = true;
        }
    if (keeping)
        for (auto& up : entities_) {
            // Walking entities_ rather than the queue puts each kept tree in enumeration order,
            // the order in which reuseSpawn matches it to the template. The raw root pointer stays
            // valid, as moving a unique_ptr does not move the entity.
            Entity* r = up->recycleRoot_;
            if (!r) continue;
            up->retire();
            if (up.get() == r) recycled_[r->recycleKey_].push_back(std::move(up));
            else r->recycledTree_.push_back(std::move(up));
        }
    // Null entries are those just moved into the reuse store; the other dying entities are freed
    // here.
    entities_.erase(std::remove_if(entities_.begin(), entities_.end(), [](auto& e) { return !e || e->destroying_; }),
                    entities_.end());
    queue.clear();
    if (queue.capacity() > applyScratch_.capacity()) applyScratch_ = std::move(queue);
    return n;
}

void Scene::destroyAll() {
    // Turned off first, so that the final pass frees spawns instead of storing them.
    recycling_ = false;
    // Queuing the roots is enough, since destroy takes their children along, and it leaves
    // entities_ unchanged during the walk.
    for (auto& e : entities_)
        if (!e->parent()) destroy(*e);
    applyDestructions();
    delayed_.clear();
    recycled_.clear();
}

void Scene::markRecyclable(Entity& root, const void* key) { root.recycleKey_ = key; }

// Ownership passes to the caller, who must adopt the entity or let it be freed. The one kept last
// comes out first.
std::unique_ptr<Entity> Scene::takeRecycled(const void* key) {
    auto it = recycled_.find(key);
    if (it == recycled_.end() || it->second.empty()) return nullptr;
    std::unique_ptr<Entity> e = std::move(it->second.back());
    it->second.pop_back();
    return e;
}

// Handles one entity, not its subtree, so each descendant needs its own call. The reference is
// taken first because the move empties e.
void Scene::adopt(std::unique_ptr<Entity> e) {
    Entity& ref = *e;
    entities_.push_back(std::move(e));
    index(ref);
    for (Behaviour* b : ref.behaviours()) registerBehaviour(b);
}

size_t Scene::recycledCount() const {
    size_t n = 0;
    for (auto& [key, list] : recycled_) n += list.size();
    return n;
}

}  // namespace platform
