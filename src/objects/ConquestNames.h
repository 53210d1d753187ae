#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ConquestManager;

// Names and ids for new Conquest templates, from the manager's current contents; none of these
// changes anything. The nearest control point lookups are ConquestManager's own
// (NearestControlPointGroupId and NearestControlPointSpawnerId).
//
// Unique names are the base itself when free, else the base followed by 1, 2, 3 and so on. Every
// search ignores case: names read from the files are lower-cased, so two names that differ only
// in case would become one at the next load.

// A control point template name as typed: double quotes removed, then each blank (space or tab)
// turned into "_".
std::string PrepareControlPointTemplateName(std::string_view base);

// A controlPointName that no control point template uses.
std::string MakeUniqueControlPointName(const ConquestManager& conquest, std::string_view base);
// A control point template name that no control point template uses, from the prepared base.
std::string MakeUniqueControlPointTemplateName(const ConquestManager& conquest,
                                               std::string_view base);
// An object spawner template name that no object spawner template uses.
std::string MakeUniqueObjectSpawnerTemplateName(const ConquestManager& conquest,
                                                std::string_view base);
// A soldier spawn template name that no soldier spawn template uses.
std::string MakeUniqueSoldierSpawnTemplateName(const ConquestManager& conquest,
                                               std::string_view base);

// A fresh id for the objectSpawnerId and spawnGroupId of a new control point: one past the largest
// id of the placed control points whose template exists (1 in an empty level). Where that would
// pass 2^31-1, the smallest positive id none of them uses.
std::int32_t NextControlPointId(const ConquestManager& conquest);
// A fresh spawnId for a new soldier spawn, by the same rule over the placed soldier spawns.
std::int32_t NextSoldierSpawnId(const ConquestManager& conquest);
