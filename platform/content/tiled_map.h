#pragma once
// Maps drawn in Tiled (https://www.mapeditor.org): a tile-map block of a scene may name a Tiled
// map instead of holding rows of characters,
//   {"name": "Map", "tiled": "maps/Level2.tmx", "layers": ["Floor", "Things"], "legend": {...}}
// with the same "origin", "cell", "wallName", "wallTag" and "wallLayer" keys as a rows block.
// The map (.tmx XML or .tmj JSON, orthogonal, fixed size; tile data as XML, CSV or base64, raw
// or zlib/gzip compressed) is read here and laid out as the rows-and-legend block it stands for,
// so the scene builder and the level map reader treat both alike:
// - Tile layers ("layers" picks them, in the order given; all of them by default) are stacked
//   cell by cell. A tile stands for what the block's "legend" says for its name (its class or
//   type, else its "name" property, else its image's file name without the extension); a tile
//   the legend does not name stands for its own "template" property, made solid by a "solid"
//   property. Solid cells become the tile map's walls, merged into colliders.
// - Object layers place one template instance per object: the template is the object's class
//   (type), else its "template" property, else what its tile stands for; the instance is named
//   after the object and sits at the object's centre (a point object at its point). Properties
//   named "Class.field" set that behaviour field; "active" (bool) starts it inactive. A property
//   of type object names the object it points at (so point it at a named object), and a string
//   property whose text starts with '[' or '{' is read as JSON. "scale" (a number, or a string
//   "[x, y]") scales it; "parent" (an object property) makes it a child of that object's
//   instance, still where it is drawn (one level deep: an ambush's hidden walkers under their
//   inactive group).
// - A layer no block of the scene lays out is reported (a block names the layers that are not for
//   the game in "unusedLayers"); so is an object outside the map, and a tile layer that Tiled's
//   layer offset has pushed off the map's grid.
// Every problem names the map's file and the layer and cell (x, y) or object (id and name).
//
//   tiled::isTiledBlock(block)               whether a tile-map block names a Tiled map
//   tiled::expand(content, block, out, errors)   reads the map and lays it out (a Placed)
//   tiled::resolve(from, relative, out)      a path inside a map file, as a content path
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace platform {

class Content;
struct ContentError;

namespace tiled {

// Whether a tile-map block names a Tiled map.
bool isTiledBlock(const nlohmann::json& block);

// What a Tiled block lays out.
struct Placed {
    std::string file;         // the map's file, relative to the content folder
    nlohmann::json tilemap;   // the block in rows-and-legend form (no rows when it has no tile layer)
    struct Instance {
        nlohmann::json spec;  // {"template", "name", "rotation", "active", "fields"}; no position
        glm::vec2 at{0.0f};   // world position
        std::string where;    // "maps/x.tmx, layer \"Things\", object 4 \"SawA\""
    };
    std::vector<Instance> objects;
    // The map's tile and object layers that the block neither lays out nor names in
    // "unusedLayers".
    std::vector<std::string> unusedLayers;
};

// Reads the map that `block` names from `content` and lays it out into `out`. Problems go to
// `errors`; returns false when the map could not be read at all (nothing to lay out).
bool expand(const Content& content, const nlohmann::json& block, Placed& out, std::vector<ContentError>& errors);

// The normalised content path of `relative` read from the file `from` (both content paths):
// "maps/a.tmx" + "../tiles/t.tsx" is "tiles/t.tsx". False for absolute paths, backslashes and
// anything that climbs out of the content folder.
bool resolve(const std::string& from, const std::string& relative, std::string& out);

}  // namespace tiled
}  // namespace platform
