procedure Mission1 is
begin
   declare
      function G return Integer is
