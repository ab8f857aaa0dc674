// A service object started on the shell's real host services, with the settings a
// test gives, and an album stack laid out by the engine: ten photo items, each with
// its edge shadow and its photo sprites, in an item list laid out by AlbumPathLayout.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/dravik/GLESSprite2D.h"
#include "host/dravik/ItemList.h"
#include "host/services/ShellServices.h"
#include "service/AlbumPathLayout.h"
#include "service/VistorelService.h"

using Parvel::Services::Vistorel::AlbumPathLayout;

class AlbumLayoutTest : public ::testing::Test {
 protected:
  static constexpr int kItemCount = 10;

  void TearDown() override {
    list_.reset();
    layout_.reset();
    if (service_) {
      service_->Deinit();
      service_->Release();
    }
    if (host_) host_->Release();
  }

  // Starts the service with the host services asked for; settings are set before.
  void StartService(bool withStore = true, bool withApplication = true) {
    host_ = new parvel::ShellServiceHost();
    if (withApplication) {
      auto* application = new parvel::ParvelApplication(&settings_);
      host_->SetService(u"ParvelApplication", application);
      application->Release();
    }
    if (withStore) {
      auto* store = new parvel::ParvelStore(&settings_);
      host_->SetService(u"ParvelStore", store);
      store->Release();
    }
    service_ = createServiceInstance();
    ASSERT_NE(service_, nullptr);
    ASSERT_TRUE(service_->Init(host_));
  }

  void SetLandscape(bool landscape) { settings_.Set(u"Orientation", landscape ? u"landscape" : u"portrait"); }

  // The stack: a layout made as the script constructor makes it, and its list.
  void MakeStack() {
    layout_.reset(new AlbumPathLayout);
    list_ = std::make_unique<dravik::ItemList>();
    for (int i = 0; i < kItemCount; ++i) {
      auto* item = new dravik::ListItem((u"photo" + std::u16string(1, char16_t(u'0' + i))).c_str());
      item->AddChild(new dravik::GLESSprite2D(u"edgeShadowSprit"));
      item->AddChild(new dravik::GLESSprite2D(u"WhiteBoard"));
      list_->AddItem(item);
    }
    list_->SetLayout(layout_.get());
  }

  // Scrolls the stack so that item `head` is at its head.
  void ScrollToHead(int head) {
    layout_->SetScrollOffset({0.0f, head * layout_->GetTileSize().y, 0.0f});
    ASSERT_EQ(list_->GetHeadIndex(), head);
  }

  dravik::ListItem* Item(int index) const { return list_->GetItem(index); }
  dravik::GLESSprite2D* Sprite(int index, LPCWSTR name) const {
    dravik::Asset* found = nullptr;
    Item(index)->GetAssetScope()->FindAsset(name, &found);
    return static_cast<dravik::GLESSprite2D*>(found);
  }

  parvel::HostSettings settings_;
  parvel::ShellServiceHost* host_ = nullptr;
  parvel::IParvelService* service_ = nullptr;
  std::unique_ptr<AlbumPathLayout> layout_;
  std::unique_ptr<dravik::ItemList> list_;
};
