// Picking placed objects by their triangles, and the three ways of deleting them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/objects/ObjectsTestSupport.h"

namespace {

// A square of two triangles facing the ray down the z axis, at depth z, over x and y in
// [x0, x0 + 2] x [-1, 1].
std::vector<math::Vec3> Square(float x0, float z) {
  // Both triangles are wound alike: for the first, (v1 - v0) x (v2 - v0) is (0, 0, -4), which
  // points back against a ray running towards +z. Changing the order of the corners would turn the
  // face away from it.
  return {{x0, -1, z}, {x0, 1, z}, {x0 + 2, 1, z}, {x0, -1, z}, {x0 + 2, 1, z}, {x0 + 2, -1, z}};
}

class PickTest : public testing::Test {
 protected:
  // The list owns the object and the caller gets a plain pointer. It stays good while the list
  // grows, since the list holds pointers and not the objects themselves, but it dangles once the
  // object is deleted.
  ObjectInstance* Add(InstanceList& list, std::vector<math::Vec3> triangles) {
    list.push_back(ObjectWithTriangles(std::move(triangles)));
    return list.back().get();
  }

  FreshObjects fresh;
  ObjectManager& objects = fresh.objects;
  // The fixture owns these lists and hands the manager their addresses through conquestLists. A
  // test that doesn't set those works on static objects alone.
  InstanceList controlPoints, spawners, soldiers;
  // The ray starts at z -10 and runs along +z, so a square at depth z is hit at distance z + 10,
  // provided 0.5 lies between its x0 and x0 + 2.
  const math::Vec3 origin{0.5f, 0, -10};
  const math::Vec3 down{0, 0, 1};
};

TEST_F(PickTest, NearestHitWins) {
  Add(objects.staticObjects, Square(0, 5));
  // At distance 12 against 15 for the first square; added second, so that taking the first hit
  // would give the wrong object.
  ObjectInstance* near = Add(objects.staticObjects, Square(-1, 2));
  Add(objects.staticObjects, Square(10, 1));  // beside the ray
  EXPECT_EQ(objects.PickObject(origin, down), near);
  EXPECT_FLOAT_EQ(objects.RayHitDistance(*near, origin, down), 12.0f);
  // A miss is reported as -1, a value no hit ahead of the origin can have.
  EXPECT_FLOAT_EQ(objects.RayHitDistance(*objects.staticObjects[2], origin, down), -1.0f);
}

TEST_F(PickTest, OnATieTheFirstVisitedWinsStaticObjectsFirst) {
  objects.conquestLists = {&controlPoints, &spawners, &soldiers};
  // All three squares are 13 away. The control point is added first, so its losing shows that the
  // order of visiting the lists decides, not the order of adding.
  Add(controlPoints, Square(0, 3));
  ObjectInstance* first = Add(objects.staticObjects, Square(0, 3));
  Add(objects.staticObjects, Square(-1, 3));
  EXPECT_EQ(objects.PickObject(origin, down), first);

  objects.staticObjects.clear();
  Add(soldiers, Square(0, 1));
  EXPECT_EQ(objects.PickObject(origin, down), soldiers[0].get()) << "nearer, though visited last";
}

TEST_F(PickTest, NothingHitPicksNothing) {
  Add(objects.staticObjects, Square(5, 3));
  objects.staticObjects.push_back(std::make_unique<ObjectInstance>());  // no triangles at all
  EXPECT_EQ(objects.PickObject(origin, down), nullptr);
  EXPECT_EQ(objects.PickObject(origin, {0, 0, -1}), nullptr) << "behind the ray's origin";
}

TEST_F(PickTest, BoxIsTestedBeforeTheTriangles) {
  ObjectInstance* boxed = Add(objects.staticObjects, Square(0, 3));
  // The box no longer holds the triangles: the ray misses the box, so its triangles are not
  // looked at.
  boxed->boundsMin = {20, 20, 20};
  boxed->boundsMax = {21, 21, 21};
  EXPECT_EQ(objects.PickObject(origin, down), nullptr);
}

TEST_F(PickTest, CollisionIsBuiltByTheBuilderTheRendererGives) {
  ObjectInstance* object = Add(objects.staticObjects, Square(0, 3));
  // The object still has its triangles and box from Add, so the two checks show that an update
  // throws the old collision away even when nothing can build a new one.
  object->UpdateCollision(objects);
  EXPECT_TRUE(object->collisionVertices.empty()) << "no builder: nothing to collide with";
  EXPECT_TRUE(object->HasEmptyBox());

  // A null entry stands for a list that isn't there and has to be skipped.
  objects.conquestLists = {&controlPoints, nullptr, nullptr};
  Add(controlPoints, {});
  std::vector<const ObjectInstance*> built;
  objects.collisionBuilder = [&](ObjectInstance& instance) {
    built.push_back(&instance);
    instance.collisionVertices = Square(0, 1);
  };
  objects.GenerateCollision();
  // The comparison covers order and count too: static objects first, then the control points, each
  // built once.
  EXPECT_EQ(built, (std::vector<const ObjectInstance*>{object, controlPoints[0].get()}));
}

class DeleteTest : public PickTest {
 protected:
  void SetUp() override {
    objects.conquestLists = {&controlPoints, &spawners, &soldiers};
    for (const char* name : {"s0", "s1", "s2", "s3"})
      Add(objects.staticObjects, {})->templateName = name;
    // Two points share cp_a and one has cp_b to itself, so the tests can tell a template still in
    // use from one whose last user has gone.
    for (const char* name : {"cp_a", "cp_b", "cp_a"}) {
      ObjectInstance* point = Add(controlPoints, {});
      point->templateName = name;
      point->isControlPoint = true;
    }
    Add(soldiers, {})->isSoldierSpawn = true;
    // Stands in for the owner of the templates and only notes each name, in the order of release.
    objects.controlPointTemplateReleased = [this](const std::string& name) {
      released.push_back(name);
    };
  }

  std::vector<std::string> Names(const InstanceList& list) {
    std::vector<std::string> names;
    for (const auto& instance : list) names.push_back(instance->templateName);
    return names;
  }

  std::vector<std::string> released;
};

TEST_F(DeleteTest, DeleteObjectTakesItOutOfEveryList) {
  ObjectInstance* soldier = soldiers[0].get();
  // The selection holds pointers into the lists, so a delete has to clear them there as well or
  // they would dangle.
  objects.selection = {soldier, objects.staticObjects[1].get()};
  objects.DeleteObject(soldier);
  EXPECT_TRUE(soldiers.empty());
  EXPECT_EQ(objects.selection.size(), 1u);
  objects.DeleteObject(objects.staticObjects[1].get());
  EXPECT_EQ(Names(objects.staticObjects), (std::vector<std::string>{"s0", "s2", "s3"}));
  EXPECT_TRUE(objects.selection.empty());
}

TEST_F(DeleteTest, ControlPointTemplateGoesWithTheLastPointThatNamesIt) {
  // The list closes up after each delete, so index 0 meets cp_a, cp_b and cp_a in turn.
  objects.DeleteObject(controlPoints[0].get());
  EXPECT_TRUE(released.empty()) << "the third point still names cp_a";
  objects.DeleteObject(controlPoints[0].get());
  EXPECT_EQ(released, std::vector<std::string>{"cp_b"});
  objects.DeleteObject(controlPoints[0].get());
  EXPECT_EQ(released, (std::vector<std::string>{"cp_b", "cp_a"}));
}

TEST_F(DeleteTest, DeleteSelectedDeletesEverySelectedObjectAndKeepsTheOrder) {
  // Picked out of order and from two lists: deleting by remembered index would hit the wrong
  // objects once a list has closed up.
  objects.selection = {objects.staticObjects[2].get(), controlPoints[1].get(),
                       objects.staticObjects[0].get()};
  objects.DeleteSelected();
  EXPECT_TRUE(objects.selection.empty());
  EXPECT_EQ(Names(objects.staticObjects), (std::vector<std::string>{"s1", "s3"}));
  EXPECT_EQ(Names(controlPoints), (std::vector<std::string>{"cp_a", "cp_a"}));
  EXPECT_EQ(released, std::vector<std::string>{"cp_b"});
}

TEST_F(DeleteTest, DeleteAllEmptiesTheSelectionButKeepsTheConquestObjects) {
  // The selected control point leaves the selection but stays in its list, hence no template is
  // released.
  objects.selection = {controlPoints[0].get(), objects.staticObjects[3].get()};
  objects.DeleteAll();
  EXPECT_TRUE(objects.staticObjects.empty());
  EXPECT_TRUE(objects.selection.empty());
  EXPECT_EQ(controlPoints.size(), 3u);
  EXPECT_EQ(soldiers.size(), 1u);
  EXPECT_TRUE(released.empty());
}

}  // namespace
