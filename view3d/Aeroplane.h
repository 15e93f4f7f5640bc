#pragma once

#include "core/Rotation.h"
#include "platform/render/Shapes.h"
#include "view3d/DisplayComponent.h"

#include <memory>
#include <vector>

namespace view3d {

// The aircraft model at the pose the view takes from the path and the slider: scaled 25
// times, pitched and turned so that its nose (the mesh's -z) points along the direction.
class Aeroplane : public DisplayComponent {
public:
    void Render3D() override;
    // Reads the mesh (resource 202) and gives every textured material the texture 203.
    void LoadMesh();
    void SetPose(const Vector3& direction, const Vector3& position);

    bool visible = true;
    const Vector3& Position() const { return position; }
    const Vector3& Direction() const { return direction; }
    bool HasMesh() const { return !mesh.subsets.empty(); }

    // The world matrix of a pose.
    static platform::render::Matrix WorldOf(const Vector3& direction, const Vector3& position);
    // Pitch and heading (radians) of a direction.
    static void Angles(const Vector3& direction, double& pitch, double& heading);

private:
    Vector3 position;
    Vector3 direction{0.0, 0.0, 1.0};
    platform::render::Mesh mesh;
    std::vector<std::shared_ptr<platform::render::Texture>> textures;
};

} // namespace view3d
