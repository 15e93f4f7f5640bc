#include "view3d/Resources.h"

#include <QFile>
#include <QImage>

// Resources of a static library register only when asked, from the global namespace.
static void InitResources()
{
    static const bool once = [] {
        Q_INIT_RESOURCE(view3d);
        return true;
    }();
    (void)once;
}

namespace {

QString PathOf(int id)
{
    switch (id) {
    case 202: return QStringLiteral(":/view3d/202.mesh");
    default: return QStringLiteral(":/view3d/%1.png").arg(id);
    }
}

} // namespace

namespace view3d {

std::shared_ptr<platform::render::Texture> CreateTextureFromResource(int id)
{
    InitResources();
    return platform::render::Texture::FromImage(QImage(PathOf(id)));
}

QByteArray ResourceData(int id)
{
    InitResources();
    QFile file(PathOf(id));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace view3d
