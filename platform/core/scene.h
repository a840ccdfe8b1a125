#pragma once
// A scene: the entities of one level or menu, their lookups, spawning and destruction.
//
//   scene.create("Bullet", parent)           a new, empty entity
//   scene.spawn(t, position, rotation)       a new entity from a template (its hooks run as usual)
//   scene.find("Player1"), find(Name)        an active entity by name
//   scene.findPath("Player1/gun1")           by path from a root; findPathAny also inactive ones
//   scene.findWithTag("Enemy"), findAllWithTag, countWithTag   by tag (also by Name)
//   scene.all<Enemy>()                       every live behaviour of exactly that class
//   scene.destroy(e), destroy(e, delay)      at the end of this frame, or after scaled seconds
//   scene.entities()                         every entity, in enumeration order
//   scene.name(), buildIndex(), services()   what it is and what its engine lent it
// The frame's own bookkeeping is platform/core/scene_internal.h (the engine and its tests).
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/behaviour.h"
#include "platform/core/entity.h"

namespace platform {

class EntityTable;
class Template;
class TemplateSpawner;
class Scheduler;
struct Time;

// What a scene's engine lends it when the scene is made: the content that builds spawns of
// templates, the clock and the scheduler that timed calls and destructions wait on, and the
// handle table its entities are numbered in. A scene made without them (content checks, tools)
// neither spawns nor schedules, and numbers its entities in a table of its own.
struct SceneServices {
    TemplateSpawner* templates = nullptr;
    const Time* time = nullptr;
    Scheduler* scheduler = nullptr;
    EntityTable* handles = nullptr;
};

class Scene {
public:
    Scene(std::string name, int buildIndex, SceneServices services = {});
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    const SceneServices& services() const { return services_; }

    // A new, empty entity (active), appended to the enumeration order.
    Entity& create(std::string name, Entity* parent = nullptr);
    // Spawns a template as a new entity at a world position and rotation; its behaviours then
    // run their own hooks (start before their first frame).
    Entity* spawn(const Template& t, glm::vec3 position, glm::quat rotation);

    // Lookups skip inactive entities and entities whose destruction has taken effect.
    Entity* find(std::string_view name) const;
    // Slash-separated path from a root ("Player1/gun1/dipcik").
    Entity* findPath(std::string_view path) const;
    // As findPath, also through inactive entities (content references, tools).
    Entity* findPathAny(std::string_view path) const;
    Entity* findWithTag(std::string_view tag) const;
    std::vector<Entity*> findAllWithTag(std::string_view tag) const;
    size_t countWithTag(std::string_view tag) const;
    // The same through interned texts: no string work at all (see platform/name.h). Every
    // lookup walks only the entities that carry the name or tag.
    Entity* find(const Name& name) const { return firstActive(byName_, name.id()); }
    Entity* findWithTag(const Name& tag) const { return firstActive(byTag_, tag.id()); }
    size_t countWithTag(const Name& tag) const { return countActive(byTag_, tag.id()); }

    // Every live behaviour of exactly class T, in a stable enumeration order (creation order).
    template <class T>
    class Range {
    public:
        struct Iterator {
            const std::vector<Behaviour*>* list;
            size_t i;
            void skip() {
                while (i < list->size() && !(*list)[i]->live()) ++i;
            }
            T* operator*() const { return static_cast<T*>((*list)[i]); }
            Iterator& operator++() { ++i; skip(); return *this; }
            bool operator!=(const Iterator& o) const { return i != o.i; }
        };
        explicit Range(const std::vector<Behaviour*>* l) : list_(l) {}
        Iterator begin() const {
            if (!list_) return {nullptr, 0};
            Iterator it{list_, 0};
            it.skip();
            return it;
        }
        Iterator end() const { return {list_, list_ ? list_->size() : 0}; }

    private:
        const std::vector<Behaviour*>* list_;
    };
    template <class T>
    Range<T> all() const { return Range<T>(classList(componentTypeId<T>())); }
    const std::vector<Behaviour*>* classList(uint32_t typeId) const;

    // Destroys at the end of the current frame (children go with the parent). Destroying an
    // entity twice does nothing.
    void destroy(Entity& e);
    // Destroys after `delay` scaled seconds; the earliest request wins.
    void destroy(Entity& e, float delay);

    // Every entity, in enumeration order (including inactive ones).
    const std::vector<std::unique_ptr<Entity>>& entities() const { return entities_; }

private:
    // The engine reaches the bookkeeping below through platform/scene_internal.h.
    friend struct SceneInternals;
    void registerBehaviour(Behaviour* b);
    void queueStart(Behaviour* b);
    void runStarts();
    void dueDestructions(double clock);
    size_t applyDestructions();
    void runCreates(Entity& root);
    void destroyAll();
    void markRecyclable(Entity& root, const void* key);
    std::unique_ptr<Entity> takeRecycled(const void* key);
    void adopt(std::unique_ptr<Entity> e);
    size_t recycledCount() const;
    void entityActivated(Entity& e);
    void reindexName(Entity& e, uint32_t id);
    void reindexTag(Entity& e, uint32_t id);

    using Index = std::vector<std::vector<Entity*>>;  // by interned id, in no particular order
    void collect(Entity& e, std::vector<Entity*>& out);
    void freeEntity(Entity* e);
    void index(Entity& e);
    void unindex(Entity& e);
    Entity* walk(std::string_view path, bool activeOnly) const;
    static void addTo(Index& index, uint32_t id, Entity& e, uint32_t Entity::*slot);
    static void removeFrom(Index& index, uint32_t id, Entity& e, uint32_t Entity::*slot);
    // The active entity first in enumeration order, and how many are active.
    static Entity* firstActive(const Index& index, uint32_t id);
    static size_t countActive(const Index& index, uint32_t id);

    std::string name_;
    int buildIndex_;
    SceneServices services_;
    std::unique_ptr<EntityTable> ownHandles_;  // when no engine lent one; freed after the entities
    uint32_t handleTable_;
    std::vector<std::unique_ptr<Entity>> entities_;
    Index byName_;
    Index byTag_;
    uint64_t nextOrder_ = 1;
    std::vector<Behaviour*> behaviours_;
    std::vector<Behaviour*> frameList_;
    std::vector<Behaviour*> physicsList_;
    std::vector<Behaviour*> lateList_;
    std::vector<std::vector<Behaviour*>> byClass_;
    std::vector<Behaviour*> startQueue_;
    std::vector<Entity*> createScratch_;
    std::vector<Entity*> recycleScratch_;
    std::unordered_map<const void*, std::vector<std::unique_ptr<Entity>>> recycled_;
    bool recycling_ = true;
    std::vector<Entity*> destroyQueue_;
    // Kept between frames, so that destroying a shot's entities allocates nothing.
    std::vector<Entity*> destroyScratch_;
    std::vector<Entity*> applyScratch_;
    struct Delayed {
        EntityRef entity;
        double due;
    };
    std::vector<Delayed> delayed_;
};

}  // namespace platform
