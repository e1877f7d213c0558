namespace test_opbuilder_construction
{
} // namespace test_opbuilder_construction
