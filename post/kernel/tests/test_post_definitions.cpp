namespace test_post_definitions
{
} // namespace test_post_definitions
