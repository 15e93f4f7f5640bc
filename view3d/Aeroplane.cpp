/*
 * Loads the aircraft mesh and its texture from resources, keeps the latest pose and draws the
 * model lit, under a world matrix built from that pose. LoadMesh fills textures with one entry per
 * mesh subset, and Render3D indexes it by subset. Render3D draws nothing until a mesh is loaded,
 * the model is visible and a device is set.
 */
#include "view3d/Aeroplane.h"

#include "view3d/Resources.h"

#include <cmath>

namespace view3d {

using namespace platform::render;

void Aeroplane::LoadMesh()
{
    mesh = {};
    textures.clear();
    Mesh loaded = ParseMesh(ResourceData(aeroplaneMeshResource));
    for (Mesh::Subset& subset : loaded.subsets) {
        // With white ambient light taken from the material, copying diffuse into ambient shows
        // each subset in its own colour.
        subset.material.ambient = subset.material.diffuse;
        // A null entry for an untextured subset keeps textures aligned with the subsets.
        textures.push_back(subset.textureFile.empty() ? nullptr : CreateTextureFromResource(aeroplaneTextureResource));
    }
    mesh = std::move(loaded);
}

void Aeroplane::SetPose(const Vector3& d, const Vector3& p)
{
    if (d.x != direction.x || d.y != direction.y || d.z != direction.z || p.x != position.x || p.y != position.y ||
        p.z != position.z) {
        direction = d;
        position = p;
    }
}

void Aeroplane::Angles(const Vector3& d, double& pitch, double& heading)
{
    pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    // A direction of (0, 0, 1) gives heading about pi; (0, 1, 1) gives pitch pi/4.
    heading = std::atan2(d.x, d.z) + 3.14159265;
}

Matrix Aeroplane::WorldOf(const Vector3& d, const Vector3& p)
{
    double pitch = 0.0, heading = 0.0;
    Angles(d, pitch, heading);
    // Scale, pitch about X, heading about Y, then translation, in the order written.
    return Matrix::Scaling(25.0f, 25.0f, 25.0f) * Matrix::RotationX(float(pitch)) * Matrix::RotationY(float(heading)) *
           Matrix::Translation(float(p.x), float(p.y), float(p.z));
}

void Aeroplane::Render3D()
{
    if (mesh.subsets.empty() || !visible || !device)
        return;
    device->SetAmbientSource(ColorSource::Material);
    device->SetLighting(true);
    device->SetAmbient(0xFFFFFFFF);
    // Saved and restored so that components drawn afterwards keep their own world matrix.
    const Matrix saved = device->World();
    device->SetWorld(WorldOf(direction, position));
    for (std::size_t i = 0; i < mesh.subsets.size(); ++i) {
        const Mesh::Subset& subset = mesh.subsets[i];
        device->SetMaterial(subset.material);
        device->SetTexture(textures[i]);
        // A triangle list uses three vertices per triangle.
        device->Draw(Primitive::TriangleList, *subset.triangles, 0, subset.triangles->VertexCount() / 3);
    }
    device->SetWorld(saved);
}

} // namespace view3d
