#pragma once
// Parses small script elements from text and gives back every node and byte of argument memory a
// case took, so that each case starts from the same pools.

#include <gtest/gtest.h>

#include "base/mempool.h"
#include "base/xml.h"
#include "script/script_memory.h"
#include "script/script_nodes.h"

class script_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) used_[i] = script_node_pool_used(i);
    mark_ = script_argument_memory().get_mark();
  }
  void TearDown() override {
    for (int i = 0; i < count_ && i < MAX; ++i) built_[i]->release();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(script_node_pool_used(i), used_[i]) << "pool " << i;
    script_argument_memory().release_to_mark(mark_);
  }

  // The root element of the text; the text must parse.
  const xml_node* element(const char* text) {
    const xml_node* root = xml_parse_text(text, &xml_);
    EXPECT_NE(root, nullptr) << text;
    return root;
  }
  // Keeps a built node to give back at the end of the case.
  script_node* keep(script_node* node) {
    if (node) built_[count_++ % MAX] = node;
    return node;
  }

 private:
  static constexpr int MAX = 64;
  fixed_mempool<1 << 16> xml_{"script test xml"};
  script_node* built_[MAX] = {};
  int count_ = 0;
  int used_[4] = {};
  size_t mark_ = 0;

 public:
  ~script_fixture() override = default;
};
