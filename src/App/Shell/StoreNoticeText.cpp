/*
 * Turns a store notice into a title and a text by its kind, filling in the store's name, the path
 * and the cause where the kind uses them. storeName() and causeText() give phrases that fit inside
 * a sentence, not whole sentences. A kind, store or cause outside the cases gives empty text
 * instead of failing.
 */
#include "App/Shell/StoreNoticeText.h"

#include "SceneBase/Text.h"

namespace fernlow::app {

using scene::L;
using platform::StoreNotice;

namespace {

std::string storeName(StoreNotice::Store store) {
    switch (store) {
    case StoreNotice::Store::settings:
        return L("设置", "settings");
    case StoreNotice::Store::touchLedger:
        return L("轻触记录", "touch ledger");
    case StoreNotice::Store::plateCache:
        return L("草地缓存", "meadow cache");
    case StoreNotice::Store::meadow:
        return L("草地", "meadow");
    }
    return {};
}

std::string causeText(StoreNotice::Cause cause) {
    switch (cause) {
    case StoreNotice::Cause::readOnly:
        return L("文件夹是只读的", "the folder is read-only");
    case StoreNotice::Cause::full:
        return L("磁盘已满", "the disk is full");
    case StoreNotice::Cause::tooLarge:
        return L("文件超过 32 MiB", "the file is larger than 32 MiB");
    case StoreNotice::Cause::damaged:
        return L("文件已损坏", "the file is damaged");
    case StoreNotice::Cause::other:
        return L("无法写入", "it cannot be written");
    case StoreNotice::Cause::memoryShort:
        return L("可用内存不足", "too little memory is free");
    }
    return {};
}

} // namespace

StoreNoticeText StoreNoticeText::of(const StoreNotice& notice) {
    const std::string name = storeName(notice.store);
    const std::string file = notice.file.string();
    switch (notice.kind) {
    case StoreNotice::Kind::setAside: {
        // Without a kept copy the text points at the file's own path.
        const std::string kept = notice.keptCopy ? notice.keptCopy->string() : file;
        return {L("{0}文件已损坏", "The {0} file was damaged", name),
                L("{0}文件无法读取，已原样保存在 {1}。能读出的内容已保留，其余恢复为默认。",
                  "The {0} file could not be read. It is kept as it was in {1}; what could still be read was kept "
                  "and the rest starts afresh.",
                  name, kept)};
    }
    // For the settings with a full disk the English text runs "The settings cannot be saved to",
    // the path, then ": the disk is full."; this is why the causes start in lower case and have no
    // full stop.
    case StoreNotice::Kind::notSaved:
        return {L("{0}无法保存", "The {0} cannot be saved", name),
                L("{0}无法保存到 {1}：{2}。更改在本次运行中仍然有效。",
                  "The {0} cannot be saved to {1}: {2}. Changes still hold while the program runs.", name, file,
                  causeText(notice.cause))};
    // The store's name is fixed in these sentences, so {0} is the path here and {1} the cause, one
    // place earlier than in notSaved.
    case StoreNotice::Kind::cacheNotWritten:
        return {L("草地缓存无法写入", "The meadow cache cannot be written"),
                L("草地无法保存到 {0}：{1}。每次启动都会重新绘制草地，需要更长时间。",
                  "The meadow cannot be stored in {0}: {1}. It is painted afresh at every start, which takes longer.",
                  file, causeText(notice.cause))};
    // Takes nothing from the notice: neither a file nor a cause is named.
    case StoreNotice::Kind::notBaked:
        return {L("草地暂时无法绘制", "The meadow cannot be painted yet"),
                L("这台电脑可用的内存不足以绘制草地。关闭一些程序后，草地会自动绘制。",
                  "This computer has too little memory free to paint the meadow. Once some programs are closed, it "
                  "is painted by itself.")};
    }
    return {};
}

} // namespace fernlow::app
