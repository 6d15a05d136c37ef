procedure Mission1 is
   A, B : Integer;
   procedure P is
